/*
 * Tests BufferStream, a byte ring that grows when a write does not fit. The tests trace positions
 * through a wrap and a growth, check all-or-nothing and partial reads, and check locking of the
 * two regions at the wrap point. They also compare 20000 random steps against a vector model and
 * pass 4 MiB between two threads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "BufferStream.h"

namespace {

// Gives n bytes counting up from start, taken modulo 256.
std::vector<uint8_t> Seq(int n, int start = 0) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = uint8_t(start + i);
  return v;
}

TEST(BufferStream, ZeroCapacityBecomes1024) {
  BufferStream ring(0);
  EXPECT_EQ(ring.Capacity(), 1024);
}

TEST(BufferStream, FullWrappedRingGrowsWithBytesInOrder) {
  BufferStream ring(8);
  auto a = Seq(5);
  ASSERT_EQ(ring.PutData(a.data(), 5), 5);
  uint8_t out[16];
  ASSERT_EQ(ring.GetData(out, 5, 0), 5);  // read position 5, write position 5
  auto b = Seq(8, 100);
  // After 5 bytes in and 5 out, both positions are at 5; the 8 new bytes fill positions 5 to 7 and
  // then 0 to 4, so the ring is full.
  ASSERT_EQ(ring.PutData(b.data(), 8), 8);  // wraps: full, both positions 5
  EXPECT_EQ(ring.Capacity(), 8);
  auto c = Seq(3, 200);
  ASSERT_EQ(ring.PutData(c.data(), 3), 3);
  // With capacity 8 and 3 more bytes, the expected capacity is 24 + 6 + 1024 = 1054.
  EXPECT_EQ(ring.Capacity(), 3 * 8 + 2 * 3 + 1024);
  // The read must return b and then c in order across the old wrap point.
  ASSERT_EQ(ring.GetData(out, 11, 1), 11);
  std::vector<uint8_t> got(out, out + 11), want = b;
  want.insert(want.end(), c.begin(), c.end());
  EXPECT_EQ(got, want);
}

TEST(BufferStream, AllOrNothingAndRefusedCounts) {
  BufferStream ring(16);
  auto a = Seq(4);
  ring.PutData(a.data(), 4);
  uint8_t out[8];
  // With the last argument 1, asking for 5 of 4 stored bytes returns 0 and leaves all 4 in place.
  EXPECT_EQ(ring.GetData(out, 5, 1), 0);
  EXPECT_EQ(ring.GetValidSize(), 4);
  EXPECT_EQ(ring.PutData(a.data(), -1), 0);
  EXPECT_EQ(ring.GetData(out, -3, 0), 0);
  EXPECT_EQ(ring.PutData(a.data(), 0), 0);
  EXPECT_EQ(ring.GetData(out, 0, 0), 0);
  EXPECT_EQ(ring.GetValidSize(), 4);
  // With the last argument 0, a read returns what is there: 4 of the 8 asked for.
  EXPECT_EQ(ring.GetData(out, 8, 0), 4);
  ring.PutData(a.data(), 4);
  ring.Reset();
  EXPECT_EQ(ring.GetValidSize(), 0);
}

TEST(BufferStream, LockDataGivesBothRegionsOfAWrappedRing) {
  BufferStream ring(8);
  auto a = Seq(6);
  ring.PutData(a.data(), 6);
  uint8_t out[8];
  // After 6 bytes in and 5 out, one byte, valued 5, remains at position 5.
  ring.GetData(out, 5, 0);  // one byte left at position 5
  auto b = Seq(5, 50);
  // Two of the new bytes go to positions 6 and 7, and three to positions 0 to 2.
  ring.PutData(b.data(), 5);  // 2 at the end, 3 from the start
  unsigned char *first, *second;
  int n1, n2;
  // Locking 4 bytes gives 5, 50 and 51 at the end of the buffer and 52 at its start.
  ASSERT_EQ(ring.LockData(4, &first, &n1, &second, &n2, 1), 1);
  ASSERT_EQ(n1, 3);
  ASSERT_EQ(n2, 1);
  EXPECT_EQ(first[0], 5);
  EXPECT_EQ(first[1], 50);
  EXPECT_EQ(second[0], 52);
  // Unlocking consumes the locked bytes, leaving 6 - 4 = 2, namely 53 and 54.
  ASSERT_EQ(ring.UnlockData(first, n1, second, n2), 1);
  EXPECT_EQ(ring.GetValidSize(), 2);
  ASSERT_EQ(ring.GetData(out, 2, 1), 2);
  EXPECT_EQ(out[0], 53);
  EXPECT_EQ(out[1], 54);
  // On an empty ring the all-or-nothing lock fails, while the partial lock succeeds with zero
  // lengths and a null second region.
  EXPECT_EQ(ring.LockData(1, &first, &n1, &second, &n2, 1), 0);  // empty, all or nothing
  ASSERT_EQ(ring.LockData(1, &first, &n1, &second, &n2, 0), 1);
  EXPECT_EQ(n1 + n2, 0);
  EXPECT_EQ(second, nullptr);
  ring.UnlockData(first, n1, second, n2);
}

TEST(BufferStream, RandomOperationsMatchAQueue) {
  // A capacity of 7 with chunks of up to 39 bytes makes wraps and growth frequent; the fixed seed
  // makes every run the same.
  BufferStream ring(7);
  std::vector<uint8_t> model;
  std::mt19937 rng(1234);
  uint8_t next = 0;
  for (int step = 0; step < 20000; ++step) {
    const int op = int(rng() % 3);
    const int n = int(rng() % 40);
    if (op == 0) {
      std::vector<uint8_t> data(static_cast<size_t>(n));
      for (auto& d : data) d = next++;
      ASSERT_EQ(ring.PutData(data.data(), n), n);
      model.insert(model.end(), data.begin(), data.end());
    } else if (op == 1) {
      std::vector<uint8_t> out(size_t(n) + 1);
      // The low random bit chooses the all-or-nothing mode, and the bytes returned must be the
      // front of the model.
      const int got = ring.GetData(out.data(), n, rng() & 1);
      ASSERT_LE(size_t(got), model.size());
      ASSERT_EQ(0, memcmp(out.data(), model.data(), size_t(got)));
      model.erase(model.begin(), model.begin() + got);
    } else {
      unsigned char *f, *s;
      int nf, ns;
      if (ring.LockData(n, &f, &nf, &s, &ns, 0)) {
        ASSERT_LE(size_t(nf + ns), model.size());
        ASSERT_EQ(0, memcmp(f, model.data(), size_t(nf)));
        if (ns) {
          ASSERT_EQ(0, memcmp(s, model.data() + nf, size_t(ns)));
        }
        ring.UnlockData(f, nf, s, ns);
        model.erase(model.begin(), model.begin() + nf + ns);
      }
    }
    // After every step, the ring's fill level must equal the model's size.
    ASSERT_EQ(ring.GetValidSize(), int(model.size()));
  }
}

TEST(BufferStream, ProducerConsumerKeepsByteOrder) {
  BufferStream ring(64);
  constexpr int kTotal = 4 << 20;
  std::thread producer([&] {
    std::mt19937 rng(7);
    std::vector<uint8_t> chunk(5000);
    int sent = 0;
    while (sent < kTotal) {
      const int n = std::min(int(rng() % 5000) + 1, kTotal - sent);
      // The byte depends on its absolute position, and the shift changes the pattern every 2048
      // bytes, so a block that came out misplaced would not match by chance.
      for (int i = 0; i < n; ++i) chunk[size_t(i)] = uint8_t((sent + i) * 7 + ((sent + i) >> 11));
      ring.PutData(chunk.data(), n);
      sent += n;
      // Yields once over 1 MiB so the reader can catch up; the ring itself sets no cap.
      if (ring.GetValidSize() > 1 << 20) std::this_thread::yield();
    }
  });
  std::mt19937 rng(9);
  std::vector<uint8_t> out(6000);
  int received = 0;
  bool ok = true;
  while (received < kTotal && ok) {
    const int got = ring.GetData(out.data(), int(rng() % 6000) + 1, 0);
    for (int i = 0; i < got; ++i) {
      const int k = received + i;
      if (out[size_t(i)] != uint8_t(k * 7 + (k >> 11))) {
        ok = false;
        break;
      }
    }
    received += got;
    // An empty read yields instead of spinning.
    if (got == 0) std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(received, kTotal);
}

}  // namespace
