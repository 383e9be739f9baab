#pragma once
// The menu renderers' shared abort flag: one for the whole process, cleared
// when a build begins, set on abort and when a builder goes.
#include <atomic>

class CDvdMenu {
 public:
  static std::atomic<bool> m_bAbort;
};
