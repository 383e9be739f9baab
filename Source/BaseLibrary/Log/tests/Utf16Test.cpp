/*
 * Checks W32toW16, which turns wide characters into UTF-16 units inside a bounded buffer, against
 * a table covering surrogate pairs, a full buffer, and strict and lenient handling of surrogates
 * and values above U+10FFFF.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Log/LogService.h"

namespace {

struct Case {
  const char* what;
  std::vector<wchar_t> src;
  int capacity;  // UTF-16 units
  unsigned strict;
  int result;
  std::vector<uint16_t> units;
};

TEST(W32toW16, ConvertsByTheReferenceRulesAndCountsUnitsAgainstTheBuffer) {
  const std::vector<Case> cases = {
      {"BMP text", {L'a', 0x00E9, 0xFFFD}, 8, 0, 0, {'a', 0x00E9, 0xFFFD}},
      {"pair", {0x1F600}, 8, 0, 0, {0xD83D, 0xDE00}},
      {"top of the range", {0x10FFFF}, 2, 0, 0, {0xDBFF, 0xDFFF}},
      {"pair does not fit the last unit", {L'a', 0x1F600}, 2, 0, 2, {'a'}},
      {"full destination", {L'a', L'b', L'c'}, 2, 0, 2, {'a', 'b'}},
      {"lenient surrogate", {0xD800, L'x'}, 8, 0, 0, {0xFFFD, 'x'}},
      {"lenient beyond U+10FFFF", {0x110000, L'x'}, 8, 0, 0, {0xFFFD, 'x'}},
      {"strict surrogate stops", {L'a', 0xDC00, L'x'}, 8, 1, 3, {'a'}},
      {"strict beyond U+10FFFF is skipped", {0x110000, L'x'}, 8, 1, 3, {'x'}},
  };
  for (const Case& c : cases) {
    // The 0x7777 fill exposes any unit written past the converted text or past the capacity;
    // capacity is at most 8 here, so out[capacity] always lies inside the 16-unit vector.
    std::vector<uint16_t> out(16, 0x7777);
    EXPECT_EQ(W32toW16(c.src.data(), int(c.src.size()), out.data(), c.capacity, c.strict), c.result) << c.what;
    for (size_t i = 0; i < c.units.size(); ++i) EXPECT_EQ(out[i], c.units[i]) << c.what << " unit " << i;
    EXPECT_EQ(out[c.units.size()], 0x7777) << c.what << ": nothing past what was converted";
    EXPECT_EQ(out[size_t(c.capacity)], 0x7777) << c.what << ": nothing past the buffer";
  }
}

TEST(W32toW16, MinusOneTakesTheTerminatorToo) {
  uint16_t out[4] = {9, 9, 9, 9};
  // A length of -1 converts through the terminator: "ab" gives three units, and out[3] keeps its
  // 9.
  EXPECT_EQ(W32toW16(L"ab", -1, out, 4, 0), 0);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 9);
}

}  // namespace
