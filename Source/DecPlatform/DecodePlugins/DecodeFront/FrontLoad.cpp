// Load and unload of decodefront.dylib: the banners, and the pruning of the
// media-information cache once per process. The two banners are the
// system's own lines and go to standard output through FixedOutput.h.
#include "FixedOutput.h"
#include "MediaCache.h"

namespace {

__attribute__((constructor)) void DecsInitializer() {
  PrintFixedOut("Decs initializer()\r\n");
  CheckCache(false);
}

__attribute__((destructor)) void DecsFinalizer() { PrintFixedOut("Decs finalizer()\r\n"); }

}  // namespace
