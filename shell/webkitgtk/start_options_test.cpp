/*
 * Checks readStartOptions: no arguments or a single --change-server are accepted, and any other
 * command line sets the usage line and clears ChangeServer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/host.h"

namespace {

// Puts a program name in front as argv[0], which readStartOptions skips.
startOptions read(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "corvane");
  return readStartOptions(static_cast<int>(arguments.size()), arguments.data());
}

TEST(start_options_test, nothing_or_change_server) {
  startOptions plain = read({});
  EXPECT_FALSE(plain.ChangeServer);
  EXPECT_EQ(plain.Usage, "");
  startOptions change = read({"--change-server"});
  EXPECT_TRUE(change.ChangeServer);
  EXPECT_EQ(change.Usage, "");
}

TEST(start_options_test, anything_else_gets_the_usage_line) {
  // The flag twice, the flag followed by anything, other casing, an = form and an empty argument
  // are each refused.
  const std::vector<std::vector<const char*>> refused = {
      {"--help"},
      {"--change-server", "--change-server"},
      {"--change-server", "https://alpha.example"},
      {"https://alpha.example"},
      {"--Change-Server"},
      {"--change-server="},
      {"-c"},
      {""},
  };
  for (const auto& arguments : refused) {
    SCOPED_TRACE(arguments.front());
    startOptions options = read(arguments);
    EXPECT_FALSE(options.ChangeServer);
    EXPECT_EQ(options.Usage, "用法 / Usage: corvane [--change-server]");
  }
}

}  // namespace
