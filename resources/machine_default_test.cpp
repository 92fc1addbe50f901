/*
 * Runs machineDefaultFor over a table of SERVER and earlier values. For each row it compares the
 * address, the refusal flag and the log line.
 */
#include "resources/machine_default.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(machine_default_test, given_then_found) {
  struct row {
    std::string given, found, address;
    bool refused;
    std::string log;
  };
  // A valid given address replaces a valid earlier one. A SERVER of only spaces is not empty, so
  // it is refused rather than ignored. An invalid earlier value is dropped without refusing.
  const std::vector<row> rows = {
      {"", "", "", false, ""},
      {"erp.example.com:8443/app/", "", "https://erp.example.com:8443/app", false,
       "Corvane: the machine's default server is https://erp.example.com:8443/app"},
      {"http://new.example", "https://old.example", "http://new.example", false,
       "Corvane: the machine's default server is http://new.example"},
      {"", "https://old.example", "https://old.example", false,
       "Corvane: the machine's default server stays https://old.example"},
      {"http://bad host", "https://old.example", "", true,
       "Corvane: the SERVER address is not valid, nothing is installed: \"http://bad host\""},
      {"   ", "", "", true,
       "Corvane: the SERVER address is not valid, nothing is installed: \"   \""},
      {"", "http://", "", false,
       "Corvane: the earlier machine default is not a valid address and is dropped: \"http://\""},
  };
  for (const row& r : rows) {
    // One test runs every row, so the trace names the failing row's inputs.
    SCOPED_TRACE("given \"" + r.given + "\", found \"" + r.found + "\"");
    machineDefault result = machineDefaultFor(r.given, r.found);
    EXPECT_EQ(result.Address, r.address);
    EXPECT_EQ(result.Refused, r.refused);
    EXPECT_EQ(result.Log, r.log);
  }
}
