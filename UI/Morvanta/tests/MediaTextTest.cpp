// Time, size and time-code texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "MediaTexts.h"

namespace {

struct SizeCase {
  long long bytes;
  const char* text;
};

TEST(FormatSize, Table) {
  const SizeCase cases[] = {
      {0, "0B"},           {1, "1B"},          {1024, "1024B"},           {1025, "1.00KB"},
      {1048576, "1024.00KB"},      {1049600, "1.00MB"}, {1572864, "1.50MB"}, {1073741824LL, "1024.00MB"},
      {1074790400LL, "1.00GB"},    {1610612736LL, "1.50GB"}, {-5, "-5B"},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(FormatSize(c.bytes).toStdString(), c.text) << c.bytes;
}

struct TimeCase {
  int seconds;
  const char* text;
};

TEST(FormatTime, Table) {
  const TimeCase cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {86399, "23:59:59"},
                            {360000, "100:00:00"}};
  for (const TimeCase& c : cases) EXPECT_EQ(FormatTime(c.seconds).toStdString(), c.text) << c.seconds;
}

struct CodeCase {
  int frame;
  double fps;
  const char* text;
};

TEST(Frame2TimeCode, Table) {
  const CodeCase cases[] = {
      {90061, 25, "01:00:02:11"}, {0, 25, "00:00:00:00"},     {24, 25, "00:00:00:24"},
      {25, 25, "00:00:01:00"},    {1799, 29.97, "00:00:59:29"}, {108000, 29.97, "01:00:00:00"},
      {59, 0.4, "ff:ff:ff:ff"},   {10, 0, "ff:ff:ff:ff"},     {10, -3, "ff:ff:ff:ff"},
      {10, NAN, "ff:ff:ff:ff"},   {3, 0.5, "00:00:03:00"},    {9000000, 25, "100:00:00:00"},
  };
  for (const CodeCase& c : cases) {
    char out[32];
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(Frame2TimeCode(c.frame, c.fps, out), out);
    EXPECT_STREQ(out, c.text) << c.frame << " at " << c.fps;
  }
}

}  // namespace
