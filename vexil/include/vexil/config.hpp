#pragma once
// Visibility of the bridge's exported symbols.

#if defined(VEXIL_BUILDING_LIBRARY)
#define VEXIL_DLLAPI __attribute__((visibility("default")))
#else
#define VEXIL_DLLAPI __attribute__((visibility("default")))
#endif
