// How the sanitizers meet Mesa's software renderer and Qt in this program.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace {

// Mesa unloads its GL driver when the application closes the display; the
// blocks the driver's globals still held then read as leaked, from a
// library no longer there to name. So the leak check runs after the last
// test, while the application and the driver are still there: whatever
// this program lost is unreachable by then.
class LeakCheckBeforeTeardown : public testing::EmptyTestEventListener {
  void OnEnvironmentsTearDownStart(const testing::UnitTest&) override { __lsan_do_leak_check(); }
};

[[maybe_unused]] const bool g_leakCheck = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new LeakCheckBeforeTeardown);
  return true;
}();

}  // namespace
#endif

#if defined(__SANITIZE_THREAD__)
// Qt and Mesa hand memory between their own threads under locks the thread
// sanitizer cannot see (neither is built with it): the posted events of
// Qt's D-Bus thread, the fences of the renderer's threads. Only the calls
// those libraries make into the sanitizer's interceptors are ignored; every
// access of our code, and every interceptor call it makes, stays checked.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options() {
  return "ignore_noninstrumented_modules=1";
}
#endif
