// Following a burn from its status readings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BurnPoll.h"
#include "DiscBurner.h"

namespace {

// Collects what one run through the poll would have sent, the total it would have slept and the
// result it ended on.
struct Outcome {
  std::vector<std::string> texts;
  std::vector<int> progress;
  int end = BURN_POLL_GOING;
  int polls = 0;
  int sleptMs = 0;
};

// Feeds the readings to the poll the way the controller's burn loop does, starting from a last
// state of 0. It records messages instead of sending them and adds up the waits instead of
// sleeping. It stops at the first step that ends the burn, so any later readings go unread.
Outcome Follow(const std::vector<std::pair<int, double>>& readings) {
  int lastState = 0;
  CBurnPoll poll(lastState);
  Outcome out;
  for (const auto& r : readings) {
    const BurnPollStep step = poll.Next(r.first, r.second);
    ++out.polls;
    if (step.sendProgress) out.progress.push_back(step.progress);
    if (step.text) out.texts.push_back(step.text);
    // The done value comes after any text, in the same order the controller uses.
    if (step.sendDone) out.progress.push_back(10000);
    out.sleptMs += step.sleepMs;
    out.end = step.end;
    if (step.end != BURN_POLL_GOING) break;
  }
  return out;
}

// One-letter names for the burn states keep the reading tables short.
constexpr int W = BD_BURN_WRITING, V = BD_BURN_CLOSING, I = BD_BURN_IDLE;
constexpr int F = BD_BURN_FINISHED, X = BD_BURN_FAILED;

TEST(BurnPoll, Sequences) {
  // Each case lists its readings and expects the texts, the progress values including the closing
  // 10000, the end and the number of readings used. In these cases the fourth idle reading in a
  // row after writing ends the burn. It counts as success only if verifying was seen, and idle
  // readings before any writing never end it.
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> readings;
    std::vector<std::string> texts;
    std::vector<int> progress;
    int end;
    int polls;
  } cases[] = {
      {"finished",
       {{W, 0}, {W, 0}, {W, 0.5}, {V, 1}, {V, 1}, {F, 1}},
       {"Write track...", "Verifying...", "Burn Finished."},
       {0, 5000, 10000},
       BURN_POLL_SUCCEEDED,
       6},
      {"finished without a full fraction",
       {{W, 0.25}, {F, 0.99}},
       {"Write track...", "Burn Finished."},
       {2500, 9900, 10000},
       BURN_POLL_SUCCEEDED,
       2},
      {"failed", {{W, 0.1}, {X, 0.1}}, {"Write track...", "Burn Failed."}, {1000}, BURN_POLL_FAILED, 2},
      {"idle after verifying",
       {{W, 0}, {V, 1}, {I, 1}, {I, 1}, {I, 1}, {I, 1}, {I, 1}},
       {"Write track...", "Verifying..."},
       {0, 10000},
       BURN_POLL_SUCCEEDED,
       6},
      {"idle without verifying",
       {{W, 0.3}, {I, 0.3}, {I, 0.3}, {I, 0.3}, {I, 0.3}, {I, 0.3}},
       {"Write track...", "Burn Failed."},
       {3000},
       BURN_POLL_FAILED,
       5},
      {"idle before writing keeps waiting",
       {{I, 0}, {I, 0}, {I, 0}, {I, 0}, {I, 0}, {I, 0}},
       {},
       {0},
       BURN_POLL_GOING,
       6},
  };
  for (const Case& c : cases) {
    const Outcome out = Follow(c.readings);
    EXPECT_EQ(out.texts, c.texts) << c.name;
    EXPECT_EQ(out.progress, c.progress) << c.name;
    EXPECT_EQ(out.end, c.end) << c.name;
    EXPECT_EQ(out.polls, c.polls) << c.name;
  }
}

// 100 ms between readings, a second between idle ones; never 200 us.
TEST(BurnPoll, WaitsBetweenReadings) {
  int lastState = 0;
  CBurnPoll poll(lastState);
  EXPECT_EQ(poll.Next(W, 0).sleepMs, 100);
  // The poll writes each state back through the reference it was built on.
  EXPECT_EQ(lastState, W);
  EXPECT_EQ(poll.Next(V, 0).sleepMs, 100);
  EXPECT_EQ(poll.Next(I, 0).sleepMs, 1000);
}

// A burn seen before (the controller keeps the last state) repeats no text.
TEST(BurnPoll, TheStateOfThePreviousPollCarriesOver) {
  int lastState = W;
  CBurnPoll poll(lastState);
  const BurnPollStep step = poll.Next(W, 0.2);
  // Writing was already the last state, so no "Write track..." is repeated.
  EXPECT_EQ(step.text, nullptr);
  EXPECT_TRUE(step.sendProgress);
}

}  // namespace
