// Marks the entry points, the only symbols the plug-in exports.
#ifndef DFE_COMMON_EXPORT_H
#define DFE_COMMON_EXPORT_H

#define DFE_EXPORT extern "C" __attribute__((visibility("default")))

#endif
