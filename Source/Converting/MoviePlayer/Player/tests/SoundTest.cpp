// The time-code queue, and the sound output over the null device.
#include <atomic>

#include "PlayerTestSupport.h"
#include "SoundPlayer.h"
#include "TimeCodeMgr.h"

namespace {

// One row of the search table: the position to look up, the direction, and the stamp and start the
// search should report.
struct SearchCase {
  int64_t position;
  int direction;
  int64_t stamp;
  int64_t start;
};

// Records: {1000, 0, 150} (a stampless frame extended it), {2000, 150, 100},
// {3000, 250, 100}.
TEST(TimeCodeMgr, SearchTable) {
  TimeCodeMgr q;
  EXPECT_EQ(q.PutPTS(100, 1000), 100);
  EXPECT_EQ(q.PutPTS(50, -1), 50);
  q.PutPTS(100, 2000);
  q.PutPTS(100, 3000);
  // Direction 0 takes the record holding the position, ends inclusive (150 is the first); 1 the
  // first record starting at or after it; 2 the nearest start, a tie such as 75 going to the
  // earlier record. Past the last end (351, 400) nothing is found.
  const SearchCase cases[] = {
      {0, 0, 1000, 0},     {149, 0, 1000, 0},   {150, 0, 1000, 0},   {151, 0, 2000, 150},
      {350, 0, 3000, 250}, {351, 0, -1, -1},    {-1, 0, -1, -1},     {0, 1, 1000, 0},
      {1, 1, 2000, 150},   {150, 1, 2000, 150}, {250, 1, 3000, 250}, {251, 1, -1, -1},
      {10, 2, 1000, 0},    {74, 2, 1000, 0},    {75, 2, 1000, 0},    {76, 2, 2000, 150},
      {140, 2, 2000, 150}, {300, 2, 3000, 250}, {350, 2, 3000, 250}, {400, 2, -1, -1},
  };
  for (const SearchCase& c : cases) {
    // Outputs start at 7, so a miss must write -1 to both rather than leave them.
    int64_t stamp = 7, start = 7;
    q.SearchPTS(c.position, &stamp, &start, c.direction);
    EXPECT_EQ(stamp, c.stamp) << "position " << c.position << " direction " << c.direction;
    EXPECT_EQ(start, c.start) << "position " << c.position << " direction " << c.direction;
  }
  int64_t stamp = 0, start = 0;
  ASSERT_TRUE(q.GetLast(&stamp, &start));
  EXPECT_EQ(stamp, 3000);
  EXPECT_EQ(start, 250);
}

TEST(TimeCodeMgr, EmptyQueueAndStamplessFirstRecord) {
  TimeCodeMgr q;
  for (int direction = 0; direction < 3; ++direction) {
    int64_t stamp = 7, start = 7;
    q.SearchPTS(0, &stamp, &start, direction);
    EXPECT_EQ(stamp, -1);
    EXPECT_EQ(start, -1);
  }
  int64_t stamp = 0, start = 0;
  EXPECT_FALSE(q.GetLast(&stamp, &start));
  // Without a record to extend, a frame without a stamp makes one.
  q.PutPTS(40, -1);
  q.PutPTS(40, -1);
  // The two 40-long frames form one record of 80 starting at 0 with stamp -1; position 81 lies
  // past it.
  q.SearchPTS(80, &stamp, &start, 0);
  EXPECT_EQ(stamp, -1);
  EXPECT_EQ(start, 0);
  q.SearchPTS(81, &stamp, &start, 0);
  EXPECT_EQ(start, -1);
  q.Reset();
  EXPECT_FALSE(q.GetLast(&stamp, &start));
}

// A callback that hands out full buffers of a counter and counts its calls.
struct Source {
  std::atomic<int> calls{0};
  // Runs on the output's thread, so calls is atomic; fills the whole request with 0x11 and reports
  // every byte as written.
  static int32_t Fill(void* user, uint8_t* buffer, int32_t bytes) {
    auto* self = static_cast<Source*>(user);
    memset(buffer, 0x11, size_t(bytes));
    ++self->calls;
    return bytes;
  }
};

// 4,096,000 / 48,000 is 85 in integer division, plus one: the slack allowed for the time readings
// below.
constexpr int kPeriodMs = 4096 * 1000 / 48000 + 1;  // 86

TEST(SoundPlayer, OpensOnlyStereo16Bit) {
  Source src;
  SoundPlayer sp(&Source::Fill, &src);
  // Only two channels at 16 bits open; 22050 Hz is accepted, and a later Open at 48000 replaces
  // it.
  EXPECT_EQ(sp.Open(48000, 1, 16), 0);
  EXPECT_EQ(sp.Open(48000, 2, 8), 0);
  EXPECT_EQ(sp.Open(48000, 2, 24), 0);
  EXPECT_EQ(sp.Open(22050, 2, 16), 1);
  EXPECT_EQ(sp.Open(48000, 2, 16), 1);
  EXPECT_EQ(sp.GetSampleRate(), 48000);
  EXPECT_EQ(sp.GetChannels(), 2);
}

TEST(SoundPlayer, PositionFollowsPulledBytes) {
  Source src;
  SoundPlayer sp(&Source::Fill, &src);
  ASSERT_EQ(sp.Open(48000, 2, 16), 1);
  EXPECT_EQ(sp.GetPlayPos(), 0u);
  const uint32_t from = PlayerSystemMs();
  sp.Play();
  usleep(1000 * 1000);
  const uint64_t pos = sp.GetPlayPos();
  const uint64_t delivered = sp.GetBytesDelivered();
  // Stereo 16-bit at 48 kHz is 192,000 bytes a second, so one second of play must pass 180,000.
  EXPECT_GT(pos, 180000u);
  EXPECT_LE(std::llabs(int64_t(pos) - int64_t(delivered)), 0x4000) << pos << " " << delivered;
  EXPECT_NEAR(double(sp.GetPlayTime()), double(PlayerSystemMs() - from), kPeriodMs);
  sp.Stop();
}

TEST(SoundPlayer, PauseAddsOnlyPlayedTime) {
  Source src;
  SoundPlayer sp(&Source::Fill, &src);
  ASSERT_EQ(sp.Open(48000, 2, 16), 1);
  uint32_t from = PlayerSystemMs();
  sp.Play();
  usleep(300 * 1000);
  sp.Pause();
  const uint32_t first = PlayerSystemMs() - from;
  // While paused, position and time read 0; on Play the time goes on from the first 300 ms, not
  // from zero.
  EXPECT_EQ(sp.GetPlayPos(), 0u);
  EXPECT_EQ(sp.GetPlayTime(), 0u);
  usleep(300 * 1000);
  EXPECT_EQ(sp.GetPlayPos(), 0u);
  EXPECT_EQ(sp.GetPlayTime(), 0u);
  from = PlayerSystemMs();
  sp.Play();
  usleep(300 * 1000);
  EXPECT_NEAR(double(sp.GetPlayTime()), double(first + PlayerSystemMs() - from), kPeriodMs);
  sp.Stop();
  EXPECT_EQ(sp.GetPlayTime(), 0u);
  EXPECT_EQ(sp.GetBytesDelivered(), 0u);
}

// Nothing was heard before the run's first buffer.
TEST(SoundPlayer, PauseBeforeTheFirstPullAddsNothing) {
  Source src;
  SoundPlayer sp(&Source::Fill, &src);
  ASSERT_EQ(sp.Open(48000, 2, 16), 1);
  // Open alone pulls nothing: the callback has not run in 200 ms, so the time counts from Play.
  usleep(200 * 1000);
  sp.Pause();
  EXPECT_EQ(src.calls.load(), 0);
  const uint32_t from = PlayerSystemMs();
  sp.Play();
  usleep(300 * 1000);
  EXPECT_NEAR(double(sp.GetPlayTime()), double(PlayerSystemMs() - from), kPeriodMs);
  sp.Close();
}

TEST(SoundPlayer, NoCallbackAfterPauseOrStop) {
  Source src;
  SoundPlayer sp(&Source::Fill, &src);
  ASSERT_EQ(sp.Open(48000, 2, 16), 1);
  sp.Play();
  usleep(200 * 1000);
  sp.Pause();
  int calls = src.calls.load();
  // At least two buffers are pulled in 200 ms; after Pause or Stop the count must not move.
  EXPECT_GE(calls, 2);
  usleep(200 * 1000);
  EXPECT_EQ(src.calls.load(), calls);
  sp.Play();
  usleep(200 * 1000);
  sp.Stop();
  calls = src.calls.load();
  usleep(200 * 1000);
  EXPECT_EQ(src.calls.load(), calls);
  EXPECT_EQ(sp.GetPlayPos(), 0u);
}

}  // namespace
