#include "TaskTestSupport.h"

namespace tasktest {

Seen& TheSeen() {
  static Seen seen;
  return seen;
}

void OnMessage(QWidget*, uint32_t message, uintptr_t, uintptr_t lParam) {
  Seen& s = TheSeen();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.messages.push_back(Message{message, lParam});
  if (s.getProgress && s.list) {
    tagConvertProgressInfo p;
    s.getProgress(s.list, &p);
    s.records.push_back(p);
  }
}

void TaskFixture::SetUp() {
  EngineFixture::SetUp();
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(api.ok()) << "tasklist.dylib did not load";
  std::lock_guard<std::mutex> lock(TheSeen().mutex);
  TheSeen().messages.clear();
  TheSeen().records.clear();
  TheSeen().getProgress = nullptr;
  TheSeen().list = nullptr;
}

std::string TaskFixture::Vob() {
  if (vob.empty())
    vob = MakeSource("src.vob", convtest::Plus(convtest::Lavfi("testsrc2=s=320x240:r=25:d=3", "sine=f=440:r=48000:d=3"),
                                                convtest::kVobArgs));
  return vob;
}

TaskItem TaskFixture::Task(const std::string& source, const std::string& output, double seconds) {
  TaskItem t;
  api.InitTaskItem(&t);
  const std::wstring ws = mvtest::WidePath(source), wo = mvtest::WidePath(output);
  wcsncpy(t.szSourcePath, ws.c_str(), 511);
  wcsncpy(t.szOutputPath, wo.c_str(), 511);
  t.dSourceEnd = seconds;
  EncodeParam& p = t.encodeParam;
  p.video.dwFourCC = FourCC("MP2V");
  p.video.nWidth = 352;
  p.video.nHeight = 288;
  p.video.dFrameRate = 25;
  p.video.nBitrate = 1500000;
  p.video.nResizeMode = 1;
  p.audio.dwFourCC = FourCC("MP2A");
  p.audio.nSampleRate = 48000;
  p.audio.nBitrate = 192000;
  p.dwFileFormat = FourCC("mpg2");
  return t;
}

void TaskFixture::RunToEnd(HCONVLIST list, int merge, const std::function<void()>& poll) {
  api.CLSetCallbackMsgHandler(list, &OnMessage);
  ASSERT_EQ(api.CLRun(list, nullptr, merge), 1);
  for (int guard = 0; guard < 12000 && api.CLWait(list, 10) == 258; ++guard)
    if (poll) poll();
  ASSERT_EQ(api.CLWait(list, 0), 0);
}

}  // namespace tasktest
