// Which time stamp belongs to the bytes a frame consumed: puts, then queries,
// each checked against its result and the queue it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TimeCodeBufferStream.h"

namespace {

// kErase calls EraseData without clearing, and kEraseClear calls it with clearing.
enum Op { kGetPTS, kGetPTSByPos, kErase, kEraseClear, kReset };

struct Step {
  Op op;
  int n;
  int64_t result;                      // unused for erase and reset
  std::vector<struTimeCode> queueAfter;
};

struct Case {
  const char* name;
  std::vector<struTimeCode> puts;  // {time stamp, length}
  std::vector<Step> steps;
};

const std::vector<struTimeCode> k1000_2000_3000 = {{1000, 100}, {2000, 100}, {3000, 100}};
const std::vector<struTimeCode> k1000_2000 = {{1000, 100}, {2000, 100}};

// In the first case GetPTS(150) consumes the 1000 put and 50 bytes of the 2000 put, returns 1000
// and leaves {2000,50}. The next 50 finish that put and return 2000. GetPTS(0) returns the front
// stamp and consumes nothing.
const Case kCases[] = {
    {"consumes whole and partial puts",
     k1000_2000_3000,
     {{kGetPTS, 150, 1000, {{2000, 50}, {3000, 100}}},
      {kGetPTS, 50, 2000, {{3000, 100}}},
      {kGetPTS, 0, 3000, {{3000, 100}}}}},
    {"a partly used put gives up its stamp",
     k1000_2000,
     {{kGetPTS, 40, 1000, {{-1, 60}, {2000, 100}}},
      {kGetPTS, 160, 2000, {}}}},
    {"a partly consumed entry lends no stamp",
     {{-1, 100}, {2000, 100}},
     {{kGetPTS, 150, -1, {{2000, 50}}}}},
    {"other negative stamps count as none",
     {{-5, 100}, {2000, 100}},
     {{kGetPTS, 200, 2000, {}}}},
    {"empty queue", {}, {{kGetPTS, 10, -1, {}}, {kGetPTS, 0, -1, {}}, {kGetPTSByPos, 5, -1, {}}}},
    {"more than all queued bytes",
     {{-1, 10}, {-1, 10}, {700, 10}},
     {{kGetPTS, 1000, 700, {}}}},
    {"peek by position changes nothing",
     k1000_2000,
     {{kGetPTSByPos, 150, 2000, k1000_2000},
      {kGetPTSByPos, 100, 1000, k1000_2000},
      {kGetPTSByPos, 0, 1000, k1000_2000},
      {kGetPTSByPos, 201, -1, k1000_2000}}},
    {"erase with the front stamp cleared", k1000_2000, {{kEraseClear, 150, 0, {{2000, 50}}}}},
    {"erase keeps a partly erased front stamp",
     k1000_2000,
     {{kErase, 50, 0, {{1000, 50}, {2000, 100}}}, {kErase, 0, 0, {{1000, 50}, {2000, 100}}}}},
    {"erase everything", k1000_2000, {{kErase, 200, 0, {}}, {kErase, 10, 0, {}}}},
    {"reset empties ring and queue", k1000_2000, {{kReset, 0, 0, {}}, {kGetPTS, 0, -1, {}}}},
    {"a put of no bytes still queues its stamp",
     {{500, 0}, {600, 10}},
     {{kGetPTS, 0, 500, {{500, 0}, {600, 10}}}, {kGetPTS, 10, 500, {}}}},
};

// Renders a queue as text so a failed comparison prints both queues readably.
std::string Describe(const std::deque<struTimeCode>& q) {
  std::string s;
  for (const auto& e : q) s += "{" + std::to_string(e.llTimeCode) + "," + std::to_string(e.nLength) + "}";
  return s;
}

// Each case starts from a fresh stream of capacity 1024. Every put must report its full length,
// and the valid size must equal the sum of the puts.
TEST(TimeCodeBufferStream, TableOfCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TimeCodeBufferStream stream(1024);
    int bytes = 0;
    for (const auto& put : c.puts) {
      std::vector<unsigned char> data(size_t(put.nLength), uint8_t(bytes));
      EXPECT_EQ(stream.PutData(data.data(), put.nLength, put.llTimeCode), put.nLength);
      bytes += put.nLength;
    }
    EXPECT_EQ(stream.GetValidSize(), bytes);
    for (const Step& step : c.steps) {
      switch (step.op) {
        case kGetPTS: EXPECT_EQ(stream.GetPTS(step.n), step.result); break;
        case kGetPTSByPos: EXPECT_EQ(stream.GetPTSByPos(step.n), step.result); break;
        case kErase: stream.EraseData(step.n, false); break;
        case kEraseClear: stream.EraseData(step.n, true); break;
        case kReset:
          stream.Reset();
          EXPECT_EQ(stream.GetValidSize(), 0);
          break;
      }
      std::deque<struTimeCode> want(step.queueAfter.begin(), step.queueAfter.end());
      EXPECT_EQ(Describe(stream.TimeCodes()), Describe(want)) << "after step with n=" << step.n;
    }
  }
}

// A stream made with capacity 0 still takes 300 bytes. GetData removes bytes but leaves the stamp
// queue alone, so {42,300} stays after 120 bytes are read.
TEST(TimeCodeBufferStream, BytesAndTimeCodesAreAccountedSeparately) {
  TimeCodeBufferStream stream(0);
  const unsigned char data[300] = {1, 2, 3};
  stream.PutData(data, 300, 42);
  unsigned char out[300];
  EXPECT_EQ(stream.GetData(out, 120, 0), 120);
  EXPECT_EQ(stream.GetValidSize(), 180);
  EXPECT_EQ(Describe(stream.TimeCodes()), "{42,300}");  // untouched by GetData
  EXPECT_EQ(out[1], 2);
  // A negative length returns 0 and queues no stamp.
  EXPECT_EQ(stream.PutData(data, -4, 7), 0);  // a negative length queues nothing
  EXPECT_EQ(stream.TimeCodes().size(), 1u);
}

}  // namespace
