/*
 * Tests ReaderView with memory streams. Trickle wraps one so that reads come in small pieces and
 * can fail after a given byte count. The tests check that pieces add up to a full read, that short
 * and failed reads give counts, that missing callbacks and negative arguments are refused, and
 * that nested ReadAheadPause scopes restore the state they found.
 */
#include "ReaderView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "MemoryStreamReader.h"

namespace {

// Each byte equals its index, so out[i] == offset + i shows where a read began.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t(0));
  return bytes;
}

// A stream that gives at most `step` bytes a call, and -1 once `failAt`
// bytes have been read: the pieces a pipe or a slow disk hands out.
struct Trickle {
  mvtest::MemoryStreamReader mem;
  int step;
  long long failAt;
  STREAM_READER reader;

  Trickle(std::vector<uint8_t> bytes, int stepBytes, long long failAfter = -1)
      : mem(std::move(bytes)), step(stepBytes), failAt(failAfter), reader(*mem.Reader()) {
    // The reader starts as a copy of the memory reader's record, then hStream points at this
    // Trickle so the callbacks can reach it. The Trickle must therefore stay where it was built
    // while the reader is in use.
    reader.hStream = this;
    reader.Read = [](void* h, unsigned char* out, unsigned long count) {
      auto* self = static_cast<Trickle*>(h);
      const STREAM_READER& inner = *self->mem.Reader();
      // The failure test looks at the position before each call. A call that starts before failAt
      // still returns a whole piece.
      if (self->failAt >= 0 && inner.GetPos(inner.hStream) >= self->failAt) return -1;
      const unsigned long n = count < (unsigned long)self->step ? count : self->step;
      return inner.Read(inner.hStream, out, n);
    };
    reader.Seek = [](void* h, long long offset, int origin) {
      const STREAM_READER& inner = *static_cast<Trickle*>(h)->mem.Reader();
      return inner.Seek(inner.hStream, offset, origin);
    };
    reader.GetPos = [](void* h) {
      const STREAM_READER& inner = *static_cast<Trickle*>(h)->mem.Reader();
      return inner.GetPos(inner.hStream);
    };
    // GetPos is kept but GetLength is dropped, so views of a Trickle are Usable but not Sized.
    reader.GetLength = nullptr;
    reader.GetFileName = nullptr;
    reader.EnableMultiThread = nullptr;
  }
};

TEST(ReaderView, PiecesAddUpToAFullRead) {
  Trickle t(Counting(100), 7);
  const ReaderView view(t.reader);
  uint8_t out[40] = {};
  // At 7 bytes a call, the 40 bytes take five full pieces and one of 5, and leave the position at
  // 50.
  ASSERT_TRUE(view.ReadAt(10, out, 40));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[i], 10 + i);
  EXPECT_EQ(view.Pos(), 50);
}

TEST(ReaderView, ShortAndFailedReadsGiveCountsNeverNegatives) {
  struct Case {
    const char* what;
    int step;
    long long failAt;
    int64_t at;
    int want;
    int got;
  };
  // Failure midway, traced: pieces of 5 end at positions 5, 10, 15, 20 and 25. The next call sees
  // 25 >= 23 and returns -1, so the count stays 25.
  const Case cases[] = {
      {"within the stream", 64, -1, 0, 50, 50},
      {"over the end", 64, -1, 90, 50, 10},
      {"at the end", 64, -1, 100, 8, 0},
      {"past the end", 64, -1, 500, 8, 0},
      {"a failure midway", 5, 23, 0, 50, 25},
      {"a failure at once", 5, 0, 0, 50, 0},
  };
  for (const Case& c : cases) {
    Trickle t(Counting(100), c.step, c.failAt);
    const ReaderView view(t.reader);
    std::vector<uint8_t> out(size_t(c.want));
    EXPECT_EQ(view.ReadUpToAt(c.at, out.data(), c.want), c.got) << c.what;
    // ReadAt reports true exactly when the full count arrived.
    EXPECT_EQ(view.ReadAt(c.at, out.data(), c.want), c.got == c.want) << c.what;
  }
}

TEST(ReaderView, MissingCallbacksAreRefusedNotCalled) {
  mvtest::MemoryStreamReader mem(Counting(16));
  STREAM_READER noRead = *mem.Reader();
  noRead.Read = nullptr;
  STREAM_READER noSeek = *mem.Reader();
  noSeek.Seek = nullptr;
  STREAM_READER noStream = *mem.Reader();
  noStream.hStream = nullptr;
  STREAM_READER noLength = *mem.Reader();
  noLength.GetLength = nullptr;
  noLength.GetPos = nullptr;
  noLength.GetFileName = nullptr;
  noLength.EnableMultiThread = nullptr;
  uint8_t out[4];
  // Each of these fails Usable, so the view refuses them before any callback is reached.
  for (const STREAM_READER* r : {&noRead, &noSeek, &noStream}) {
    const ReaderView view(*r);
    EXPECT_FALSE(view.Usable());
    EXPECT_EQ(view.Read(out, 4), 0);
    EXPECT_FALSE(view.Seek(0));
    EXPECT_EQ(view.Pos(), -1);
    EXPECT_EQ(view.Length(), 0);
  }
  // A null pointer gives an all-empty record rather than dereferencing.
  const ReaderView none(static_cast<const STREAM_READER*>(nullptr));
  EXPECT_FALSE(none.Usable());
  EXPECT_EQ(none.FileName(), nullptr);
  EXPECT_EQ(none.EnableReadAhead(1), 0);

  const ReaderView bare(noLength);
  EXPECT_TRUE(bare.Usable());
  EXPECT_FALSE(bare.Sized());
  EXPECT_FALSE(bare.Measurable());
  EXPECT_EQ(bare.Length(), 0);
  EXPECT_EQ(bare.Pos(), -1);
  EXPECT_EQ(bare.FileName(), nullptr);
  EXPECT_EQ(bare.EnableReadAhead(1), 0);
  EXPECT_TRUE(ReaderView(*mem.Reader()).Measurable());
  EXPECT_STREQ(ReaderView(*mem.Reader()).FileName(), L"memory");
}

TEST(ReaderView, NegativeSeeksAndCountsAreRefused) {
  mvtest::MemoryStreamReader mem(Counting(16));
  const ReaderView view(*mem.Reader());
  uint8_t out[4] = {};
  EXPECT_FALSE(view.Seek(-1));
  EXPECT_EQ(view.Read(out, -3), 0);
  EXPECT_FALSE(view.ReadFull(out, -3));
  // A zero count reads nothing and still matches, so ReadFull succeeds.
  EXPECT_TRUE(view.ReadFull(out, 0));
  EXPECT_TRUE(view.Seek(8));
  // Relative seeks may be negative; only absolute positions below 0 are refused: 8 - 4 gives 4.
  EXPECT_TRUE(view.SeekBy(-4));
  EXPECT_EQ(view.Pos(), 4);
}

TEST(ReaderView, PauseRestoresTheReadAheadItFound) {
  for (int before : {0, 1}) {
    mvtest::MemoryStreamReader mem(Counting(16));
    mem.SetReadAhead(before);
    const ReaderView view(*mem.Reader());
    {
      ReadAheadPause pause(view);
      EXPECT_EQ(mem.ReadAhead(), 0);
      {
        // The inner pause finds read-ahead already off, stores 0, and so does not switch it on at
        // its end.
        ReadAheadPause inner(view);
        EXPECT_EQ(mem.ReadAhead(), 0);
      }
      EXPECT_EQ(mem.ReadAhead(), 0) << "an inner pause must not switch it on early";
    }
    EXPECT_EQ(mem.ReadAhead(), before);
  }
}

}  // namespace
