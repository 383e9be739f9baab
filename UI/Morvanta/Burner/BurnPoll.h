#pragma once
// Following a folder burn: one step per reading of the burn status, saying
// what to report and whether the burn has ended.

enum BurnPollEnd { BURN_POLL_GOING = 0, BURN_POLL_SUCCEEDED = 1, BURN_POLL_FAILED = 2 };

struct BurnPollStep {
  bool sendProgress = false;  // code 0 with progress, first
  int progress = 0;
  const char* text = nullptr;  // status text to send, or null
  bool sendDone = false;       // code 0 with 10000 after the text
  int end = BURN_POLL_GOING;
  int sleepMs = 0;             // before the next reading
};

class CBurnPoll {
 public:
  // lastState is the controller's burn state of the previous poll.
  explicit CBurnPoll(int& lastState) : m_lastState(lastState) {}

  BurnPollStep Next(int state, double fraction);

  static constexpr int kPollMs = 100;
  static constexpr int kIdleMs = 1000;
  static constexpr int kIdlePolls = 4;

 private:
  int& m_lastState;
  int m_lastSent = -1;
  bool m_wrote = false;
  bool m_verified = false;
  int m_idle = 0;
};
