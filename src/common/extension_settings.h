// Loading the settings file the host names, beneath the directory it gave.
#ifndef DFE_COMMON_EXTENSION_SETTINGS_H
#define DFE_COMMON_EXTENSION_SETTINGS_H

namespace dfe {

// Keeps a copy of the directory; null, or no memory for the copy, leaves none.
void storeConfigurationDir(const char *directory);

// Writes its start line, composes
// "<configuration dir>/extensions/Settings/<fileName>" and loads it into the
// settings holder. Without a directory, without a file name, or
// when the path would not fit its 2047 characters, the holder takes the road
// of a file not found without looking for one: a cut path could name another
// file. "(null)" stands in the path for what was not given. Running out of
// memory in the holder's load ends the call with std::bad_alloc.
void internalSetExtensionSettings(const char *fileName);

}  // namespace dfe

#endif
