/*
 * Checks that names made by temporaryFileName read back to their process id, and that no other
 * name in a folder passes as one.
 */
#include "base/temporary_names.h"

#include <gtest/gtest.h>

TEST(temporary_names_test, names_read_back_with_their_owner) {
  EXPECT_EQ(temporaryFileName("config.json", 4242, 0x1f), "config.json.4242-1f.tmp");
  EXPECT_EQ(temporaryFileOwner(temporaryFileName("config.json", 4242, 0x1f), "config.json"), 4242u);
  // The largest unique part still parses, and UINT32_MAX comes back whole as the owner.
  EXPECT_EQ(
      temporaryFileOwner(temporaryFileName("config.json", UINT32_MAX, UINT64_MAX), "config.json"),
      UINT32_MAX);
}

TEST(temporary_names_test, only_temporaries_of_that_file) {
  struct row {
    const char* name;
    std::optional<std::uint64_t> owner;
  };
  // Each rejected row breaks one rule: no dash, an empty side of it, id 0, a non-digit, upper-case
  // hex, text past ".tmp", 20 digits, or another file's name.
  const row rows[] = {
      {"config.json.tmp", 0},  // the fixed name of earlier versions
      {"config.json.17-a.tmp", 17},
      {"config.json", std::nullopt},
      {"config.json.17.tmp", std::nullopt},
      {"config.json.17-.tmp", std::nullopt},
      {"config.json.-a.tmp", std::nullopt},
      {"config.json.0-a.tmp", std::nullopt},
      {"config.json.1x-a.tmp", std::nullopt},
      {"config.json.17-A.tmp", std::nullopt},
      {"config.json.17-a.tmp.tmp", std::nullopt},
      {"config.json.17-a.tmpx", std::nullopt},
      {"config.json.12345678901234567890-a.tmp", std::nullopt},
      {"other.json.17-a.tmp", std::nullopt},
      {"config.jsonx.17-a.tmp", std::nullopt},
      {"config.json17-a.tmp", std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(temporaryFileOwner(r.name, "config.json"), r.owner);
  }
}
