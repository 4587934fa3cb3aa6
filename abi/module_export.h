// The module's exports. On Windows the export list (pnmfilter.def) names them with their
// ordinals; on Linux they are the only symbols of the library that are visible.
#pragma once

#if defined(_WIN32)
#define MODULE_EXPORT
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif
