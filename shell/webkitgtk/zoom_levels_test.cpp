/*
 * Tests the zoom rules without a display: which members a file's text keeps, that written text
 * reads back equal, which addresses have a zoom host, and when remembering a level changes the
 * map.
 */
#include "shell/webkitgtk/zoom_levels.h"

#include <gtest/gtest.h>

namespace {

TEST(ZoomLevels, a_file_keeps_the_levels_and_drops_what_is_none) {
  struct readCase {
    const char* Label;
    const char* Text;
    zoomLevels Expected;
  };
  // "e": 5 shows the highest level itself is kept, while 0.1 and 7 fall outside the range and "c"
  // is a string rather than a number.
  const readCase cases[] = {
      {"levels",
       R"({"wiki.example": 1.1, "127.0.0.1": 0.75})",
       {{"127.0.0.1", 0.75}, {"wiki.example", 1.1}}},
      {"out of range, not numbers, no host",
       R"({"a": 0.1, "b": 7, "c": "1.5", "d": null, "": 1.5, "e": 5})",
       {{"e", 5.0}}},
      {"not an object", "[1.5]", {}},
      {"not JSON", "{\"a\": 1.5", {}},
      {"empty file", "", {}},
      {"a duplicate: the last", R"({"a": 1.5, "a": 2})", {{"a", 2.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(readZoomLevels(c.Text), c.Expected);
  }
}

TEST(ZoomLevels, what_is_written_reads_back_the_same) {
  // Keys that need JSON escaping, or that hold brackets, must come back from writeJsonString's
  // output as the same key.
  zoomLevels levels = {{"wiki.example", 1.1}, {"[::1]", 0.67}, {"\"quoted\"", 2.5}};
  std::string text = writeZoomLevels(levels);
  EXPECT_EQ(readZoomLevels(text), levels);
  EXPECT_EQ(writeZoomLevels({}), "{}\n");
}

TEST(ZoomLevels, a_web_page_takes_its_hosts_level_any_other_none) {
  struct hostCase {
    const char* Address;
    const char* Expected;
  };
  const hostCase cases[] = {
      {"http://Wiki.Example:8080/page", "wiki.example"},
      {"https://wiki.example/", "wiki.example"},
      {"http://0x7f.0.0.1:9000/", "127.0.0.1"},
      {"corvane-shell://page/", ""},
      {"about:blank", ""},
      {"file:///home/user/notes.html", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    EXPECT_EQ(zoomHostOf(c.Address), c.Expected);
  }
}

TEST(ZoomLevels, one_hundred_percent_is_forgotten_and_a_repeat_changes_nothing) {
  zoomLevels levels;
  EXPECT_TRUE(rememberZoomLevel(levels, "a", 1.25));
  EXPECT_FALSE(rememberZoomLevel(levels, "a", 1.25));
  // An empty host is refused before the map is looked at.
  EXPECT_FALSE(rememberZoomLevel(levels, "", 1.25));
  EXPECT_FALSE(rememberZoomLevel(levels, "b", 1.0));
  // 100 % for a kept host erases it, which is a change.
  EXPECT_TRUE(rememberZoomLevel(levels, "a", 1.0));
  EXPECT_TRUE(levels.empty());
}

}  // namespace
