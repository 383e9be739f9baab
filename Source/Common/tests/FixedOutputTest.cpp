/*
 * Checks that PrintFixedOut and PrintFixedErr pass formatted text through unchanged, keeping CR LF
 * and adding no newline.
 */
#include "FixedOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FixedOutput, LinesReachTheirStreamByteForByte) {
  testing::internal::CaptureStdout();
  PrintFixedOut("CheckCache ...(\"%s\"\r\n", "/tmp/x");
  PrintFixedOut(" *** Have not found decoder [%s]", "XYZW");
  // Standard output is flushed before the captured text is read.
  FlushFixedOut();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CheckCache ...(\"/tmp/x\"\r\n *** Have not found decoder [XYZW]");

  testing::internal::CaptureStderr();
  // Standard error is read back with no flush call.
  PrintFixedErr("weird pack header\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "weird pack header\n");
}

}  // namespace
