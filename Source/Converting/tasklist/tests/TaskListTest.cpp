// Task lists over 3 s sources: progress of the tasks and of the whole list,
// task states, abort, pause, the audio limit, a missing source and merging.
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "TaskTestSupport.h"

namespace {

using tasktest::Message;
using tasktest::TaskFixture;

struct Packed {
  int task, overall;
};

std::vector<Packed> Progress(const std::vector<Message>& m) {
  std::vector<Packed> out;
  for (const Message& x : m)
    if (x.message == CL_MSG_PROGRESS) out.push_back(Packed{int(x.lParam >> 16), int(x.lParam & 0xFFFF)});
  return out;
}

int Ends(const std::vector<Message>& m) {
  int n = 0;
  for (const Message& x : m) n += x.message == CL_MSG_END;
  return n;
}

int Status(const tasktest::TaskApi& api, HCONVLIST list, int i) {
  TaskItem t;
  return api.CLGetTaskItem(list, i, &t) ? t.nStatus : -1;
}

class TaskListTest : public TaskFixture {};

TEST_F(TaskListTest, TwoTasksReportTaskAndOverallProgress) {
  HCONVLIST list = api.CLCreate();
  ASSERT_NE(list, nullptr);
  TaskItem a = Task(Vob(), dir + "/a.mpg", 3), b = Task(Vob(), dir + "/b.mpg", 3);
  api.CLAddTaskItem(list, &a);
  api.CLAddTaskItem(list, &b);
  ASSERT_EQ(api.CLGetTaskCount(list), 2);
  tasktest::TheSeen().getProgress = api.CLGetProgressInfo;
  tasktest::TheSeen().list = list;
  std::vector<int> statusWhileSecond;
  RunToEnd(list, 0, [&] {
    tagConvertProgressInfo p;
    api.CLGetProgressInfo(list, &p);
    if (p.nCurrentTask == 1 && statusWhileSecond.empty() && Status(api, list, 1) == TASK_CONVERTING)
      statusWhileSecond = {Status(api, list, 0), Status(api, list, 1)};
  });
  const std::vector<Message> seen = tasktest::TheSeen().Take();
  EXPECT_EQ(Ends(seen), 1);
  EXPECT_EQ(seen.back().message, uint32_t(CL_MSG_END));
  const std::vector<Packed> p = Progress(seen);
  ASSERT_FALSE(p.empty());
  // The task's progress runs up twice; the overall progress once.
  int restarts = 0, fullTasks = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i].task == 10000) ++fullTasks;
    if (i > 0 && p[i].task + 5000 < p[i - 1].task) ++restarts;
    if (i > 0) {
      EXPECT_GE(p[i].overall, p[i - 1].overall) << i;
    }
    EXPECT_LE(p[i].task, 10000);
  }
  EXPECT_EQ(restarts, 1);
  EXPECT_GE(fullTasks, 2);
  EXPECT_LT(p.front().overall, 2000);
  EXPECT_GT(p.back().overall, 9800);
  EXPECT_EQ(statusWhileSecond, (std::vector<int>{TASK_FINISHED, TASK_CONVERTING}));
  // The estimate is 0 until a speed is known, and never more than the
  // sources' length at the slowest speed reported.
  std::vector<tagConvertProgressInfo> records;
  {
    std::lock_guard<std::mutex> lock(tasktest::TheSeen().mutex);
    records = tasktest::TheSeen().records;
  }
  ASSERT_FALSE(records.empty());
  for (const tagConvertProgressInfo& r : records) {
    if (r.dSpeed < 0.001) {
      EXPECT_EQ(r.nRemaining, 0u);
    } else {
      EXPECT_LE(r.nRemaining, uint32_t(6.0 / r.dSpeed) + 1);
    }
    EXPECT_EQ(r.nOverallPercent, r.nOverallProgress / 100);
  }
  EXPECT_EQ(Status(api, list, 0), TASK_FINISHED);
  EXPECT_EQ(Status(api, list, 1), TASK_FINISHED);
  tagConvertProgressInfo info;
  api.CLGetProgressInfo(list, &info);
  EXPECT_EQ(info.nState, 2);
  EXPECT_EQ(info.nTaskCount, 2);
  EXPECT_NEAR(info.dTotalLength, 6.0, 1e-9);
  EXPECT_NEAR(info.dConvertedLength, 6.0, 0.1);
  EXPECT_GT(info.dSpeed, 0.0);
  for (const char* name : {"a.mpg", "b.mpg"}) {
    EXPECT_NEAR(convtest::Facts(dir + "/" + name, "v:0").duration, 3.0, 0.1) << name;
  }
  api.CLDestroy(list);
}

TEST_F(TaskListTest, AbortInTheSecondOfThreeLeavesTheThirdWaiting) {
  HCONVLIST list = api.CLCreate();
  for (int i = 0; i < 3; ++i) {
    TaskItem t = Task(Vob(), dir + "/t" + std::to_string(i) + ".mpg", 3);
    api.CLAddTaskItem(list, &t);
  }
  bool aborted = false;
  RunToEnd(list, 0, [&] {
    tagConvertProgressInfo p;
    api.CLGetProgressInfo(list, &p);
    if (!aborted && p.nCurrentTask == 1 && p.nTaskProgress > 0 && p.nTaskProgress < 10000) {
      EXPECT_EQ(api.CLAbort(list, 0, 0), 1);
      aborted = true;
    }
  });
  EXPECT_TRUE(aborted);
  EXPECT_EQ(Status(api, list, 0), TASK_FINISHED);
  EXPECT_EQ(Status(api, list, 1), TASK_FINISHED);
  EXPECT_EQ(Status(api, list, 2), TASK_WAITING);
  EXPECT_EQ(Ends(tasktest::TheSeen().Take()), 1);
  EXPECT_EQ(api.CLAbort(list, 0, 0), 0) << "nothing runs any more";
  api.CLDestroy(list);
}

TEST_F(TaskListTest, PauseAndResumeCount) {
  HCONVLIST list = api.CLCreate();
  EXPECT_EQ(api.CLRun(list, nullptr, 0), 0) << "no tasks";
  EXPECT_EQ(api.CLPause(list), 0) << "not running";
  TaskItem t = Task(Vob(), dir + "/p.mpg", 3);
  api.CLAddTaskItem(list, &t);
  bool checked = false;
  RunToEnd(list, 0, [&] {
    tagConvertProgressInfo p;
    api.CLGetProgressInfo(list, &p);
    if (checked || p.nTaskProgress <= 0) return;
    checked = true;
    EXPECT_EQ(api.CLPause(list), 1);
    EXPECT_EQ(api.CLPause(list), 2);
    // Adding is refused while the list works.
    TaskItem late = Task(Vob(), dir + "/late.mpg", 3);
    api.CLAddTaskItem(list, &late);
    EXPECT_EQ(api.CLGetTaskCount(list), 1);
    usleep(300 * 1000);
    tagConvertProgressInfo q;
    api.CLGetProgressInfo(list, &q);
    usleep(300 * 1000);
    tagConvertProgressInfo r;
    api.CLGetProgressInfo(list, &r);
    EXPECT_EQ(q.nTaskProgress, r.nTaskProgress) << "paused";
    EXPECT_EQ(api.CLResume(list), 1);
    EXPECT_EQ(api.CLResume(list), 0);
    EXPECT_EQ(api.CLResume(list), 0);
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(Status(api, list, 0), TASK_FINISHED);
  EXPECT_NEAR(convtest::Facts(dir + "/p.mpg", "v:0").duration, 3.0, 0.1);
  api.CLDestroy(list);
}

TEST_F(TaskListTest, AudioLimitCutsAnAudioOnlyTask) {
  const std::string wav = MakeSource("long.wav", {"-f", "lavfi", "-i", "sine=f=330:r=48000:d=20", "-ac", "2"});
  HCONVLIST list = api.CLCreate();
  TaskItem t = Task(wav, dir + "/audio.mpg", 20);
  t.encodeParam.bNoVideo = 1;
  api.CLAddTaskItem(list, &t);
  api.CLSetAudioLimitLength(list, 10);
  tagConvertProgressInfo before;
  api.CLGetProgressInfo(list, &before);
  EXPECT_NEAR(before.dTotalLength, 20.0, 1e-9);
  RunToEnd(list, 0);
  tagConvertProgressInfo after;
  api.CLGetProgressInfo(list, &after);
  EXPECT_NEAR(after.dTotalLength, 10.0, 1e-6);
  EXPECT_EQ(Status(api, list, 0), TASK_FINISHED);
  EXPECT_NEAR(convtest::Facts(dir + "/audio.mpg", "a:0").duration, 10.0, 0.1);
  api.CLDestroy(list);
}

TEST_F(TaskListTest, MissingSourceFailsAndTheListGoesOn) {
  HCONVLIST list = api.CLCreate();
  TaskItem missing = Task(dir + "/nothing-here.vob", dir + "/m.mpg", 3), good = Task(Vob(), dir + "/g.mpg", 3);
  api.CLAddTaskItem(list, &missing);
  api.CLAddTaskItem(list, &good);
  RunToEnd(list, 0);
  EXPECT_EQ(Status(api, list, 0), TASK_FAILED);
  EXPECT_EQ(Status(api, list, 1), TASK_FINISHED);
  EXPECT_NEAR(convtest::Facts(dir + "/g.mpg", "v:0").duration, 3.0, 0.1);
  api.CLDestroy(list);
}

TEST_F(TaskListTest, MergedTasksMakeOneFile) {
  const std::string second = MakeSource(
      "second.vob", convtest::Plus(convtest::Lavfi("testsrc=s=320x240:r=25:d=3", "sine=f=660:r=48000:d=3"),
                                   convtest::kVobArgs));
  HCONVLIST list = api.CLCreate();
  TaskItem a = Task(Vob(), dir + "/merged.mpg", 3), b = Task(second, dir + "/unused.mpg", 3);
  api.CLAddTaskItem(list, &a);
  api.CLAddTaskItem(list, &b);
  RunToEnd(list, 1);
  tagConvertProgressInfo info;
  api.CLGetProgressInfo(list, &info);
  EXPECT_EQ(info.nTaskCount, 1);
  EXPECT_EQ(Status(api, list, 0), TASK_FINISHED);
  const convtest::StreamFacts v = convtest::Facts(dir + "/merged.mpg", "v:0", true);
  EXPECT_NEAR(v.frames / 25.0, 6.0, 0.04 + 1e-9);
  EXPECT_NEAR(convtest::Facts(dir + "/merged.mpg", "a:0").duration, 6.0, 0.05);
  api.CLDestroy(list);
}

TEST_F(TaskListTest, TaskDefaults) {
  TaskItem t;
  memset(&t, 0x5A, sizeof(t));
  api.InitTaskItem(&t);
  EXPECT_EQ(t.nVolume, 100);
  EXPECT_EQ(t.dOutputBegin, -1);
  EXPECT_EQ(t.dOutputEnd, -1);
  EXPECT_EQ(t.nStatus, 0);
  EXPECT_EQ(t.encodeParam.video.dwFourCC, FourCC("Xvid"));
  EXPECT_EQ(t.encodeParam.video.nWidth, 320);
  EXPECT_EQ(t.encodeParam.video.dFrameRate, 24.0);
  EXPECT_EQ(t.encodeParam.audio.dwFourCC, FourCC("AAC "));
  EXPECT_EQ(t.encodeParam.dwFileFormat, FourCC("MP4 "));
  EXPECT_EQ(api.CLWait(nullptr, 0), -1);
  EXPECT_EQ(api.CLGetTaskItem(nullptr, 0, &t), 0);
}

}  // namespace
