#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

TEST(text_test, controls_and_bidirectional_marks_at_the_edges_of_their_ranges) {
  struct row {
    char32_t c;
    bool control;
    bool bidirectional;
  };
  const row rows[] = {
      {0x00, true, false},    {0x1F, true, false},    {0x20, false, false},  {0x7E, false, false},
      {0x7F, true, false},    {0x9F, true, false},    {0xA0, false, false},  {0x061B, false, false},
      {0x061C, false, true},  {0x200D, false, false}, {0x200E, false, true}, {0x200F, false, true},
      {0x2029, false, false}, {0x202A, false, true},  {0x202E, false, true}, {0x202F, false, false},
      {0x2065, false, false}, {0x2066, false, true},  {0x2069, false, true}, {0x206A, false, false},
      {0x4E2D, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(static_cast<unsigned>(r.c));
    EXPECT_EQ(isControlCharacter(r.c), r.control);
    EXPECT_EQ(isBidirectionalControl(r.c), r.bidirectional);
  }
}

TEST(text_test, a_cut_never_splits_a_character) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
  EXPECT_EQ(cutAtCharacter("abc", 5), "abc");
  EXPECT_EQ(cutAtCharacter("abc", 3), "abc");
  EXPECT_EQ(cutAtCharacter("abc", 2), "ab");
  EXPECT_EQ(cutAtCharacter("a" + emoji, 4), "a");
  EXPECT_EQ(cutAtCharacter("a" + emoji, 5), "a" + emoji);
  EXPECT_EQ(cutAtCharacter("中文", 5), "中");
  EXPECT_EQ(cutAtCharacter("中文", 0), "");
}

TEST(text_test, markup_characters_are_escaped_and_others_kept) {
  EXPECT_EQ(markupEscaped("<a href=\"x\" title='y'>&amp;</a> 中文"),
            "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt; 中文");
  EXPECT_EQ(markupEscaped(""), "");
}

TEST(text_test, a_page_text_is_made_one_plain_line) {
  struct lineCase {
    const char* Label;
    std::string Text;
    std::size_t Max;
    std::string Line;
  };
  const lineCase cases[] = {
      {"plain", "ads.example", 200, "ads.example"},
      {"line breaks and tabs", "a\r\nb\tc", 200, "a  b c"},
      {"other controls", std::string("a\0b\x1b[31mc\x7f", 11), 200, "ab[31mc"},
      {"C1 control", "a\xc2\x85z", 200, "az"},
      {"bidi override", "moc.\xe2\x80\xaelive", 200, "moc.live"},
      {"bidi isolate", "a\xe2\x81\xa6z\xe2\x81\xa9", 200, "az"},
      {"line separator", "a\xe2\x80\xa8z", 200, "a z"},
      {"invalid UTF-8", "a\xff\xfez", 200, "a\xef\xbf\xbd\xef\xbf\xbdz"},
      {"fits exactly", "abcdef", 6, "abcdef"},
      {"cut with an ellipsis", "abcdefgh", 6, "abc…"},
      {"cut before a whole character", "ab中文字", 7, "ab…"},
      {"cut after a whole character", "ab中文字", 8, "ab中…"},
      {"Chinese kept", "中文", 200, "中文"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::string line = plainLine(c.Text, c.Max);
    EXPECT_EQ(line, c.Line);
    EXPECT_LE(line.size(), c.Max);
  }
}

TEST(text_test, plain_lines_keep_their_line_breaks) {
  EXPECT_EQ(plainLines("a\r\nb\xe2\x80\xa8"
                       "c\xe2\x80\xae"
                       "d\te",
                       200),
            "a \nb\ncd e");
  EXPECT_EQ(plainLines("first\nsecond", 8), "first…");
}
