#include "reading/input_format.h"

namespace dfe_convert {

const InputFormat *const kInputFormats[] = {&kHarInput, &kHttpInput};
const std::size_t kInputFormatCount = sizeof kInputFormats / sizeof kInputFormats[0];

const InputFormat *findInputFormat(std::string_view name) {
    for (std::size_t i = 0; i < kInputFormatCount; ++i)
        if (name == kInputFormats[i]->name) return kInputFormats[i];
    return nullptr;
}

}  // namespace dfe_convert
