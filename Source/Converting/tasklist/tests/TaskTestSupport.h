#pragma once
// tasklist.dylib opened at run time over the engine tests' decode front and
// encoder host; tasks over sources made by ffmpeg; what the callback saw.
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TaskList.h"

namespace tasktest {

struct TaskApi {
  void* lib = nullptr;
#define MV_TASK_FN(name) decltype(&::name) name = nullptr;
#define MV_TASK_FNS(X)                                                                                     \
  X(CLCreate) X(CLDestroy) X(CLAddTaskItem) X(CLGetTaskCount) X(CLGetTaskItem) X(CLRun) X(CLPause)         \
  X(CLResume) X(CLAbort) X(CLWait) X(CLGetProgressInfo) X(CLSetCallbackMsgHandler) X(CLSetAudioLimitLength) \
  X(CLInitPreview) X(CLShowPreview) X(CLEnablePreview) X(InitTaskItem)
  MV_TASK_FNS(MV_TASK_FN)
  TaskApi() {
    // Kept loaded: the view library's GL state outlives the test, and leak
    // reports must still name where it was allocated.
    lib = dlopen((mvtest::AppDir() + "/tasklist.dylib").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) return;
#define MV_TASK_BIND(name) name = reinterpret_cast<decltype(name)>(dlsym(lib, #name));
    MV_TASK_FNS(MV_TASK_BIND)
  }
  ~TaskApi() {
    if (lib) dlclose(lib);
  }
  bool ok() const { return CLCreate && CLRun && CLWait && InitTaskItem && CLInitPreview; }
};

struct Message {
  uint32_t message;
  uintptr_t lParam;
};

// The callback's record; one list at a time.
struct Seen {
  std::mutex mutex;
  std::vector<Message> messages;
  // When set, the progress record is read at each message.
  decltype(&::CLGetProgressInfo) getProgress = nullptr;
  HCONVLIST list = nullptr;
  std::vector<tagConvertProgressInfo> records;
  std::vector<Message> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
  }
};
Seen& TheSeen();
void OnMessage(QWidget* window, uint32_t message, uintptr_t wParam, uintptr_t lParam);

class TaskFixture : public convtest::EngineFixture {
 protected:
  void SetUp() override;
  // A 3 s VOB with picture and sound, made once per test.
  std::string Vob();
  // MPEG-2 video and layer II sound at 352 x 288 in a program stream.
  TaskItem Task(const std::string& source, const std::string& output, double seconds);
  // Runs the list to its end, calling poll at each 10 ms step.
  void RunToEnd(HCONVLIST list, int merge, const std::function<void()>& poll = {});

  TaskApi api;
  std::string vob;
};

}  // namespace tasktest
