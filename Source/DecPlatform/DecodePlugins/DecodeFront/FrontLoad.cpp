// Load and unload of decodefront.dylib: the banners, and the pruning of the
// media-information cache once per process.
#include <cstdio>

#include "MediaCache.h"

namespace {

__attribute__((constructor)) void DecsInitializer() {
  printf("Decs initializer()\r\n");
  CheckCache();
}

__attribute__((destructor)) void DecsFinalizer() { printf("Decs finalizer()\r\n"); }

}  // namespace
