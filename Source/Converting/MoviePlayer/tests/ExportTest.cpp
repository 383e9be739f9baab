/*
 * Loads the two player libraries from the application folder with dlopen and uses dlsym to check
 * which names each one exports. Both libraries must export the view entry points. The picture
 * conversion and snapshot routines must be exported by clipscreen only, and moviescreen must also
 * keep a mangled view method unexported.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "TestFiles.h"

namespace {

struct Library {
  // Kept loaded: what a library keeps for the process stays reachable.
  explicit Library(const char* name)
      : handle(dlopen((mvtest::AppDir() + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
  // Only a non-null lookup counts as an export. A failed dlopen leaves handle null, so each test
  // asserts the handle before calling this.
  bool Has(const char* symbol) const { return dlsym(handle, symbol) != nullptr; }
  void* handle;
};

const char* const kViewFunctions[] = {"EVCreate",  "EVDestroy", "EVShowImage",  "EVShowYUVImage",
                                      "EVShowDib", "EVGetHwnd", "EVSetBkMode", "EVSetDisplayResizeMode"};
const char* const kPictureRoutines[] = {"init_yuv2rgb", "yuv2rgb_32", "yuv2rgb_24",    "yuv2rgb_555",
                                        "yuv2rgb_565",  "yuy2_out",   "uyvy_out",      "yuv12_out",
                                        "SaveYV12_2_BMP", "SaveYUVImage", "SaveImage"};

TEST(PlayerLibraries, BothExportTheViewFunctions) {
  for (const char* name : {"moviescreen.dylib", "clipscreen.dylib"}) {
    Library lib(name);
    // dlerror explains the failed load, so the message names both the library and the reason.
    ASSERT_NE(lib.handle, nullptr) << name << ": " << dlerror();
    for (const char* f : kViewFunctions) EXPECT_TRUE(lib.Has(f)) << name << " " << f;
  }
}

TEST(PlayerLibraries, OnlyThePreviewLibraryExportsThePictureRoutines) {
  Library clip("clipscreen.dylib"), movie("moviescreen.dylib");
  ASSERT_NE(clip.handle, nullptr);
  ASSERT_NE(movie.handle, nullptr);
  for (const char* f : kPictureRoutines) {
    EXPECT_TRUE(clip.Has(f)) << f;
    EXPECT_FALSE(movie.Has(f)) << f;
  }
  // The view classes stay inside.
  EXPECT_FALSE(movie.Has("_ZN10GLYV12View12ShowYUVImageEPK8YUVImage"));
}

}  // namespace
