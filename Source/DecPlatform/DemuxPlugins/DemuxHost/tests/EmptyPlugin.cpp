// A library in the plug-in folder that offers neither table.
#include "Export.h"

MV_CAPI int TestPluginNothing() { return 0; }
