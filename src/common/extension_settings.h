// Loading the settings file the host names, beneath the directory it gave.
#ifndef DFE_COMMON_EXTENSION_SETTINGS_H
#define DFE_COMMON_EXTENSION_SETTINGS_H

namespace dfe {

// Composes "<configuration dir>/extensions/Settings/<fileName>" and loads it
// into the settings holder. Without a directory, without a file name, or
// when the path would not fit its 2047 characters, it writes the not-found
// error line with what was given and loads nothing.
void internalSetExtensionSettings(const char *fileName);

}  // namespace dfe

#endif
