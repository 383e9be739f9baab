#pragma once
// The decode front as the application meets it: decodefront.dylib of the
// application folder, opened at run time (after the test main has pointed
// TMPDIR at the test's own folder, which its load-time pruning uses).
#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "DecodeFront/DecodeFront.h"
#include "TestFiles.h"

namespace mvtest {

struct FrontApi {
  void* lib = nullptr;
  decltype(&::DecLibInit) DecLibInit = nullptr;
  decltype(&::DecLibRelease) DecLibRelease = nullptr;
  decltype(&::GetMediaInfo) GetMediaInfo = nullptr;
  decltype(&::ReleaseMediaInfo) ReleaseMediaInfo = nullptr;
  decltype(&::ADInit) ADInit = nullptr;
  decltype(&::VDInit) VDInit = nullptr;
  decltype(&::ADRelease) ADRelease = nullptr;
  decltype(&::VDRelease) VDRelease = nullptr;

  FrontApi() {
    lib = dlopen((AppDir() + "/decodefront.dylib").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    Bind(DecLibInit, "DecLibInit");
    Bind(DecLibRelease, "DecLibRelease");
    Bind(GetMediaInfo, "GetMediaInfo");
    Bind(ReleaseMediaInfo, "ReleaseMediaInfo");
    Bind(ADInit, "ADInit");
    Bind(VDInit, "VDInit");
    Bind(ADRelease, "ADRelease");
    Bind(VDRelease, "VDRelease");
  }
  ~FrontApi() {
    if (lib) dlclose(lib);
  }
  FrontApi(const FrontApi&) = delete;
  FrontApi& operator=(const FrontApi&) = delete;

  bool ok() const { return lib && DecLibInit && VDInit && ADInit; }

 private:
  template <typename T>
  void Bind(T& fn, const char* name) {
    fn = reinterpret_cast<T>(dlsym(lib, name));
  }
};

inline std::wstring WidePath(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace mvtest
