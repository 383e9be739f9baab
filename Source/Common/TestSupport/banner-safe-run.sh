#!/usr/bin/env bash
# Runs a test program. Libraries print their load banners ending in a bare
# carriage return; in the --gtest_list_tests output that CTest parses, such a
# banner would glue onto the first suite name and the suite's tests would
# silently run nothing. The listing gets each banner on a line of its own.
# Use: set(CMAKE_CROSSCOMPILING_EMULATOR /bin/bash <this file>) before mv_test.
set -o pipefail
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    "$@" | tr '\r' '\n'
    exit $?
  fi
done
exec "$@"
