/*
 * Tests the log service byte for byte: each test writes in a fresh temp folder, reads the file
 * back and compares it with UTF-16LE built by U16, after MaskStamps has checked that each time
 * stamp falls within the test's run and replaced it by "[T]". TearDown calls LogUninit so no test
 * leaves the global log open for the next. Cases cover banners, appending and overwriting, odd
 * lengths, roll-over at open, concurrent threads, unit limits, LogEx, name resolution, unopenable
 * files and reading logs back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "Log/LogExports.h"
#include "Log/LogService.h"
#include "TestFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// These must equal the service's banners; each already ends in CR LF, so with the writer's own
// line end a banner line is followed by an empty line.
const std::wstring kOpen = L"*************************LogInit*************************\r\n";
const std::wstring kClose = L"*************************LogUninit*************************\r\n\r\n";

std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Encodes as the writer does, with surrogate pairs above U+FFFF; U+FEFF becomes FF FE, the
// byte-order mark.
Bytes U16(const std::wstring& text) {
  Bytes out;
  auto put = [&](uint32_t u) {
    out.push_back(uint8_t(u & 0xFF));
    out.push_back(uint8_t(u >> 8));
  };
  for (wchar_t ch : text) {
    uint32_t c = uint32_t(ch);
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Replaces every time stamp by "[T]" after checking it names a time
// between `from` and `to`; what is left can be compared byte for byte.
Bytes MaskStamps(const Bytes& in, time_t from, time_t to) {
  // A 'd' matches any ASCII digit with a zero high byte, every other character must match exactly:
  // 23 units, 46 bytes.
  const std::wstring pattern = L"[dddd-dd-dd dd:dd:dd]  ";
  Bytes out;
  size_t i = 0;
  while (i < in.size()) {
    // Fewer than 46 bytes left can hold no stamp.
    bool match = i + pattern.size() * 2 <= in.size();
    std::string stamp;
    for (size_t k = 0; match && k < pattern.size(); ++k) {
      const uint8_t lo = in[i + 2 * k], hi = in[i + 2 * k + 1];
      const bool digit = hi == 0 && lo >= '0' && lo <= '9';
      match = pattern[k] == L'd' ? digit : (hi == 0 && lo == pattern[k]);
      stamp.push_back(char(lo));
    }
    if (!match) {
      // Moving one byte at a time lets the scan find a stamp at any offset.
      out.push_back(in[i++]);
      continue;
    }
    tm t = {};
    // The writer used local time, so mktime decides on daylight time itself.
    t.tm_isdst = -1;
    EXPECT_NE(strptime(stamp.c_str(), "[%Y-%m-%d %H:%M:%S]", &t), nullptr) << stamp;
    const time_t when = mktime(&t);
    // One second of slack on each side.
    EXPECT_GE(when, from - 1) << stamp;
    EXPECT_LE(when, to + 1) << stamp;
    const Bytes marker = U16(L"[T]  ");
    out.insert(out.end(), marker.begin(), marker.end());
    i += pattern.size() * 2;
  }
  return out;
}

class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = mvtest::MakeTempDir("log");
    from_ = time(nullptr);
  }
  // Leaves no global log open for the next test.
  void TearDown() override { LogUninit(); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  Bytes Masked(const std::string& path) const {
    return MaskStamps(mvtest::ReadFile(path), from_, time(nullptr));
  }
  std::string dir_;
  time_t from_ = 0;
};

TEST_F(LogTest, GlobalLogWritesBannersStampsAndLineEnds) {
  const std::string path = Path("a.log");
  // The global log has no file before LogInit.
  EXPECT_EQ(Log(L"before"), 0);
  LogInit(W(path).c_str(), 1, 0, 0);
  EXPECT_EQ(Log(L"one \u00e9\U0001F600"), 1);
  EXPECT_EQ(LogEx(L"%d-%ls", 2, L"two"), 1);
  LogUninit();
  EXPECT_EQ(Log(L"after"), 0);
  // The whole file: mark, banner line with its empty line, both lines, the closing banner and its
  // empty lines.
  const Bytes first = U16(L"\uFEFF[T]  " + kOpen + L"\r\n[T]  one \u00e9\U0001F600\r\n[T]  2-two\r\n[T]  " +
                          kClose + L"\r\n");
  EXPECT_EQ(Masked(path), first);

  // Appending keeps the first run and puts a second mark in the middle of the file.
  LogInit(W(path).c_str(), 1, 0, 0);  // append: a new mark, then the banner
  LogUninit();
  const Bytes again = U16(L"\uFEFF[T]  " + kOpen + L"\r\n[T]  " + kClose + L"\r\n");
  EXPECT_EQ(Masked(path), Cat({first, again}));

  // Overwriting removes the file first, so only the new run remains.
  LogInit(W(path).c_str(), 1, 1, 0);  // overwrite: the old content is gone
  LogUninit();
  EXPECT_EQ(Masked(path), again);
}

TEST_F(LogTest, ReopeningASmallFileAppendsAMarkAfterItsBytes) {
  const std::string path = Path("small.log");
  // Ten bytes, far under the roll-over size: kept unchanged, with the new mark after them.
  const Bytes old = {0xFF, 0xFE, 'a', 0, 'b', 0, 0x0D, 0, 0x0A, 0};
  mvtest::WriteFile(path, old);
  LogInit(W(path).c_str(), 1, 0, 0);
  EXPECT_EQ(Masked(path), Cat({old, U16(L"\uFEFF[T]  " + kOpen + L"\r\n")}));
}

TEST_F(LogTest, ShortAndOddFilesStayOnUnitBoundaries) {
  struct Case {
    Bytes old;
    Bytes kept;  // what precedes the new mark
  } cases[] = {
      {{}, {}},
      {{0xFF}, {0xFF, 0x00}},
      {{0xFF, 0xFE, 'a'}, {0xFF, 0xFE, 'a', 0x00}},
  };
  // An odd file gets one zero byte first, so {0xFF} becomes FF 00 and the mark starts on an even
  // offset.
  for (const Case& c : cases) {
    // A name per size gives each case its own file.
    const std::string path = Path("odd" + std::to_string(c.old.size()) + ".log");
    mvtest::WriteFile(path, c.old);
    LogInit(W(path).c_str(), 1, 0, 0);
    LogUninit();
    EXPECT_EQ(Masked(path), Cat({c.kept, U16(L"\uFEFF[T]  " + kOpen + L"\r\n[T]  " + kClose + L"\r\n")}))
        << c.old.size() << " bytes";
  }
}

// A log of numbered lines of exactly `size` bytes (an odd size ends in half
// a unit).
Bytes LogOfSize(size_t size, bool lineEnds = true) {
  // Lines repeat until the size is reached and the last one is cut, which for odd sizes leaves
  // half a unit.
  Bytes out = {0xFF, 0xFE};
  for (int n = 0; out.size() < size; ++n) {
    // Without line ends the whole tail must be kept.
    const Bytes line = U16(lineEnds ? L"line " + std::to_wstring(n) + L" of the old log\r\n" : L"xxxxxxxx");
    out.insert(out.end(), line.begin(), line.end());
  }
  out.resize(size, 'z');
  return out;
}

// What a roll-over keeps: the whole units of the last 512 KiB after their
// first CR LF (all of them when there is none).
Bytes ExpectedTail(const Bytes& old) {
  // Mirrors RollOver: for 1048577 bytes start is 524289, raised to 524290, keeping 524287 bytes
  // rounded down to 524286.
  size_t start = old.size() - 0x80000;
  if (start % 2) ++start;
  Bytes tail(old.begin() + long(start), old.begin() + long(start + ((old.size() - start) & ~size_t(1))));
  // The first CR LF on a unit boundary ends a partial line, which is dropped.
  for (size_t i = 0; i + 4 <= tail.size(); i += 2) {
    if (tail[i] == 0x0D && tail[i + 1] == 0 && tail[i + 2] == 0x0A && tail[i + 3] == 0)
      return Bytes(tail.begin() + long(i + 4), tail.end());
  }
  return tail;
}

TEST_F(LogTest, RollOverAtOpenKeepsTheLastWholeLines) {
  struct Case {
    size_t size;
    bool lineEnds;
    bool rolls;
  } cases[] = {
      {1048576, true, false}, {1048578, true, true}, {1048577, true, true},
      {1048579, true, true},  {1200000, false, true},
  };
  const Bytes bannerLine = U16(L"[T]  " + kOpen + L"\r\n");
  for (const Case& c : cases) {
    const std::string path = Path("big" + std::to_string(c.size) + ".log");
    const Bytes old = LogOfSize(c.size, c.lineEnds);
    ASSERT_TRUE(mvtest::WriteFile(path, old));
    LogInit(W(path).c_str(), 1, 0, 0);
    EXPECT_EQ(Log(L"next"), 1);
    LogUninit();
    const Bytes after = U16(L"[T]  next\r\n[T]  " + kClose + L"\r\n");
    const Bytes got = Masked(path);
    if (!c.rolls) {
      // Uncut, the old bytes stay and the mark follows directly, as 1048576 is even; == avoids
      // printing megabyte vectors.
      EXPECT_TRUE(got == Cat({old, {0xFF, 0xFE}, bannerLine, after})) << c.size;
      continue;
    }
    const Bytes tail = ExpectedTail(old);
    EXPECT_LE(tail.size(), 0x80000u);
    if (!c.lineEnds) {
      EXPECT_EQ(tail.size(), 0x80000u);
    }
    // the cut file starts with its own mark, and the banner follows one empty line
    const Bytes expected = Cat({{0xFF, 0xFE}, tail, U16(L"\r\n"), bannerLine, after});
    // Comparing sizes first gives a readable failure before the full comparison.
    EXPECT_EQ(got.size(), expected.size()) << c.size;
    EXPECT_TRUE(got == expected) << c.size;
    // The cut file stays on unit boundaries.
    EXPECT_EQ(got.size() % 2, 0u) << c.size;
  }
}

TEST_F(LogTest, LinesOfEightThreadsNeverInterleave) {
  const std::string path = Path("threads.log");
  // Overwriting leaves only this run's lines in the file.
  LogInit(W(path).c_str(), 1, 1, 0);
  constexpr int kThreads = 8, kLines = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        Log((L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i) + L" " + std::wstring(40, L'a' + t)).c_str());
    });
  }
  for (auto& th : threads) th.join();
  LogUninit();
  const Bytes masked = Masked(path);
  std::wstring text;
  // Starting at 2 skips the mark; each byte pair becomes one unit, which suffices for these
  // BMP-only lines.
  for (size_t i = 2; i + 1 < masked.size(); i += 2) text.push_back(wchar_t(masked[i] | (masked[i + 1] << 8)));
  int next[kThreads] = {0};
  size_t lines = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = text.find(L"\r\n", pos);
    ASSERT_NE(end, std::wstring::npos);
    const std::wstring line = text.substr(pos, end - pos);
    pos = end + 2;
    // Banner lines and the empty lines after them are skipped.
    if (line.rfind(L"[T]  thread ", 0) != 0) continue;
    int t = -1, i = -1;
    ASSERT_EQ(swscanf(line.c_str(), L"[T]  thread %d line %d", &t, &i), 2) << line.size();
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // Each thread's lines appear in their own order, 0 to 999.
    EXPECT_EQ(i, next[t]++);
    // The 40 letters are unique per thread, so a line spliced with another thread's fails here.
    EXPECT_EQ(line.substr(line.size() - 41), L" " + std::wstring(40, L'a' + t));
    ++lines;
  }
  // 8 threads of 1000 lines each.
  EXPECT_EQ(lines, size_t(kThreads * kLines));
}

TEST_F(LogTest, MessagesAreCutAtTheirUnitLimit) {
  const std::string path = Path("long.log");
  // A separate file, so it gets no banners.
  LogFile* log = LogFileCreate(W(path).c_str(), 1, 0, 0);
  ASSERT_NE(log, nullptr);
  // 1024 units fill the limit exactly.
  const std::wstring full(1024, L'\u00e9');
  LogFileLog(log, full.c_str());
  // 1025 units are cut to 1024, so this line equals the first.
  LogFileLog(log, (full + L"x").c_str());
  const std::wstring pairEnd = std::wstring(1023, L'a') + L"\U0001F600";  // the pair needs two
  // 1023 units leave room for one, so the whole pair is dropped, not half of it.
  LogFileLog(log, pairEnd.c_str());
  // 1022 units plus the pair make exactly 1024.
  LogFileLog(log, (std::wstring(1022, L'a') + L"\U0001F600").c_str());
  // Null log and null text are ignored, as is destroying null.
  LogFileLog(log, nullptr);
  LogFileLog(nullptr, L"nothing");
  LogFileDestroy(log);
  LogFileDestroy(nullptr);
  EXPECT_EQ(Masked(path), U16(L"\uFEFF[T]  " + full + L"\r\n[T]  " + full + L"\r\n[T]  " +
                              std::wstring(1023, L'a') + L"\r\n[T]  " + std::wstring(1022, L'a') +
                              L"\U0001F600\r\n"));
}

TEST_F(LogTest, LogExCutsLongResultsAndSkipsEmptyOnes) {
  const std::string path = Path("ex.log");
  LogInit(W(path).c_str(), 1, 1, 0);
  // An empty result writes nothing.
  EXPECT_EQ(LogEx(L"%ls", L""), 0);
  // 600 characters are cut to 510 by the 511-character buffer.
  EXPECT_EQ(LogEx(L"%ls", std::wstring(600, L'x').c_str()), 1);
  LogUninit();
  EXPECT_EQ(Masked(path), U16(L"\uFEFF[T]  " + kOpen + L"\r\n[T]  " + std::wstring(510, L'x') + L"\r\n[T]  " +
                              kClose + L"\r\n"));
}

TEST_F(LogTest, LogExWritesNumbersInTheCLocale) {
  const char* previous = setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  // Without this locale the test cannot show a comma decimal.
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
  const std::string path = Path("num.log");
  LogInit(W(path).c_str(), 1, 1, 0);
  // A German numeric locale would give "2,50" here.
  EXPECT_EQ(LogEx(L"%.2f", 2.5), 1);
  LogUninit();
  // Restored before the checks, so later tests get the old locale.
  setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(Masked(path), U16(L"\uFEFF[T]  " + kOpen + L"\r\n[T]  2.50\r\n[T]  " + kClose + L"\r\n"));
}

TEST_F(LogTest, NamesResolveAgainstTheApplicationFolder) {
  const char* app = getenv("MORVANTA_APP_DIR");
  const std::string saved = app ? app : "";
  // Points the application folder at this test's folder.
  setenv("MORVANTA_APP_DIR", dir_.c_str(), 1);
  // The folder must exist, since the log does not create folders.
  mkdir(Path("sub").c_str(), 0700);
  LogInit(nullptr, 1, 0, 0);
  LogUninit();
  // Null and empty names both mean "Log.txt", so that file gets two runs.
  LogInit(L"", 1, 0, 0);
  LogUninit();
  LogInit(L"sub/x.log", 1, 0, 0);
  LogUninit();
  setenv("MORVANTA_APP_DIR", saved.c_str(), 1);
  const Bytes once = U16(L"\uFEFF[T]  " + kOpen + L"\r\n[T]  " + kClose + L"\r\n");
  EXPECT_EQ(Masked(Path("Log.txt")), Cat({once, once}));
  EXPECT_EQ(Masked(Path("sub/x.log")), once);
}

TEST_F(LogTest, UnopenableFilesDropLinesQuietly) {
  EXPECT_EQ(LogFileCreate(nullptr, 1, 0, 0), nullptr);
  // A file in a missing folder cannot be opened, so no handle.
  EXPECT_EQ(LogFileCreate(W(Path("missing/x.log")).c_str(), 1, 0, 0), nullptr);
  // The global log opens nothing either, and lines are dropped.
  LogInit(W(Path("missing/y.log")).c_str(), 1, 0, 0);
  EXPECT_EQ(Log(L"dropped"), 0);
  LogUninit();
  // 601 characters exceed the name limit, so LogInit only closes.
  LogInit(W("/" + std::string(600, 'n')).c_str(), 1, 0, 0);  // too long to name a file
  EXPECT_EQ(Log(L"dropped"), 0);
  struct stat st;
  // No attempt created the missing folder.
  EXPECT_NE(stat(Path("missing").c_str(), &st), 0);
}

TEST_F(LogTest, ReadLogFileBufferGivesWholeUnitsAfterTheMark) {
  struct Case {
    Bytes file;
    Bytes text;
  } cases[] = {
      {{0xFF, 0xFE, 'a', 0, 'b', 0}, {'a', 0, 'b', 0}},
      {{0xFF, 0xFE, 'a', 0, 'b'}, {'a', 0}},  // half a unit is left out
      {{0xFF, 0xFE}, {}},
      {{0xFF}, {}},
      {{}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = Path("read" + std::to_string(n++));
    mvtest::WriteFile(path, c.file);
    // Every case, even an empty file, gives a buffer.
    unsigned char* buffer = ReadLogFileBuffer(W(path).c_str());
    ASSERT_NE(buffer, nullptr);
    // The text must be followed by a zero unit.
    EXPECT_EQ(Bytes(buffer, buffer + c.text.size() + 2), Cat({c.text, {0, 0}})) << c.file.size();
    ReleaseLogFileBuffer(buffer);
  }
  // A missing file and a null name give null; releasing null does nothing.
  EXPECT_EQ(ReadLogFileBuffer(W(Path("none")).c_str()), nullptr);
  EXPECT_EQ(ReadLogFileBuffer(nullptr), nullptr);
  ReleaseLogFileBuffer(nullptr);
}

}  // namespace
