#include "PreviewCalls.h"

#include <dlfcn.h>

namespace {

template <typename Fn>
Fn Lookup(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

void BuilderSetDisplayResizeMode(void* view, int32_t mode) {
  if (!view) return;
  typedef int (*SetMode)(void*, int32_t);
  static const SetMode fn = Lookup<SetMode>("EVSetDisplayResizeMode");
  if (fn) fn(view, mode);
}

void BuilderShowYUVImage(void* view, const YUVImage* image) {
  if (!view || !image) return;
  typedef int (*Show)(void*, const YUVImage*);
  static const Show fn = Lookup<Show>("EVShowYUVImage");
  if (fn) fn(view, image);
}
