// What only tests and fuzz targets read of the settings holder: how far the
// last load went and the pairs it kept. Nothing in the extension includes it.
#ifndef DFE_COMMON_CUSTOM_SETTINGS_HOLDER_TEST_ACCESS_H
#define DFE_COMMON_CUSTOM_SETTINGS_HOLDER_TEST_ACCESS_H

#include <cstdint>

#include "common/custom_settings_holder.h"

namespace dfe {

class CustomSettingsHolderTestAccess {
public:
    static int32_t state(const CustomSettingsHolder &holder) { return holder.state_; }
    static const SettingsMap &settings(const CustomSettingsHolder &holder) {
        return holder.settings_;
    }
};

}  // namespace dfe

#endif
