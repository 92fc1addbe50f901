/*
 * Checks the timestamp format in two time zones set through TZ, and that logLine writes one
 * matching line to standard error.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

TEST(log_test, line_is_local_date_time_message_newline) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(formatLogLine(1700000000, "Result: 80070002"),
            "2023/11/14 22:13:20 Result: 80070002\n");
  // The POSIX zone "CST-8" is eight hours ahead of UTC, so epoch 0 prints as 08:00:00.
  setenv("TZ", "CST-8", 1);  // local time, not UTC
  tzset();
  EXPECT_EQ(formatLogLine(0, "x"), "1970/01/01 08:00:00 x\n");
  // TZ is unset again so later tests see the default zone.
  unsetenv("TZ");
  tzset();
}

TEST(log_test, writes_one_line_to_standard_error) {
  testing::internal::CaptureStderr();
  logLine("invalid RPC message: boom");
  std::string written = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(
      written, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} invalid RPC message: boom\n)")));
}
