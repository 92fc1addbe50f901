/*
 * Tests the text helpers with tables of cases: code points at the edges of the control,
 * bidirectional and invisible ranges, cuts beside multi-byte characters, markup escaping, and page
 * text cleaned into lines.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(text_test, controls_and_bidirectional_marks_at_the_edges_of_their_ranges) {
  struct row {
    char32_t c;
    bool control;
    bool bidirectional;
  };
  // Each range is probed at its first and last code point and just outside them, with ordinary
  // characters that must match neither.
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
  // A limit of 4 ends inside the four-byte character after "a", so only "a" is left; 5 takes it
  // whole.
  EXPECT_EQ(cutAtCharacter("a" + emoji, 4), "a");
  EXPECT_EQ(cutAtCharacter("a" + emoji, 5), "a" + emoji);
  // Each of these characters is three bytes, so a limit of 5 keeps one and 0 keeps none.
  EXPECT_EQ(cutAtCharacter("中文", 5), "中");
  EXPECT_EQ(cutAtCharacter("中文", 0), "");
}

TEST(text_test, markup_characters_are_escaped_and_others_kept) {
  // Text that is already escaped is escaped again: "&amp;" becomes "&amp;amp;".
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
  // In the last cuts each character is three bytes: at 7, "ab中文" (8 bytes) ends the loop and the
  // cut at 4 falls inside 中, leaving "ab…"; at 8 it fits, 字 ends the loop, and 5 bytes keep "ab中".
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
    // Every case is also held to its byte limit, the ellipsis included.
    EXPECT_LE(line.size(), c.Max);
  }
}

TEST(text_test, plain_lines_keep_their_line_breaks) {
  // The carriage return becomes a space before the kept "\n", the line separator becomes "\n", the
  // override is dropped and the tab becomes a space.
  EXPECT_EQ(plainLines("a\r\nb\xe2\x80\xa8"
                       "c\xe2\x80\xae"
                       "d\te",
                       200),
            "a \nb\ncd e");
  // The loop stops at "first\nsec", 9 bytes; keep is 5, so "first" and the ellipsis make exactly
  // 8.
  EXPECT_EQ(plainLines("first\nsecond", 8), "first…");
}

TEST(text_test, invisible_characters_are_every_default_ignorable_one_and_the_braille_blank) {
  struct row {
    char32_t c;
    bool invisible;
  };
  // Both ends of each range in the table, the code points just beyond them, and ordinary
  // characters that must stay visible.
  const row rows[] = {
      {0x00AD, true},   {0x00AE, false},  {0x034F, true},   {0x0350, false},  {0x061C, true},
      {0x115E, false},  {0x115F, true},   {0x1160, true},   {0x1161, false},  {0x17B4, true},
      {0x17B5, true},   {0x17B6, false},  {0x180A, false},  {0x180B, true},   {0x180E, true},
      {0x180F, true},   {0x1810, false},  {0x200A, false},  {0x200B, true},   {0x200D, true},
      {0x200F, true},   {0x2010, false},  {0x202A, true},   {0x202E, true},   {0x202F, false},
      {0x205F, false},  {0x2060, true},   {0x2064, true},   {0x206F, true},   {0x2070, false},
      {0x27FF, false},  {0x2800, true},   {0x2801, false},  {0x3000, false},  {0x3163, false},
      {0x3164, true},   {0x3165, false},  {0xFDFF, false},  {0xFE00, true},   {0xFE0F, true},
      {0xFE10, false},  {0xFEFF, true},   {0xFF9F, false},  {0xFFA0, true},   {0xFFA1, false},
      {0xFFF0, true},   {0xFFF8, true},   {0xFFF9, false},  {0x1BC9F, false}, {0x1BCA0, true},
      {0x1BCA3, true},  {0x1BCA4, false}, {0x1D172, false}, {0x1D173, true},  {0x1D17A, true},
      {0x1D17B, false}, {0xDFFFF, false}, {0xE0000, true},  {0xE0001, true},  {0xE007F, true},
      {0xE0100, true},  {0xE01EF, true},  {0xE0FFF, true},  {0xE1000, false}, {0x20, false},
      {0x4E2D, false},  {0xAC00, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(static_cast<unsigned>(r.c));
    EXPECT_EQ(isInvisibleCharacter(r.c), r.invisible);
  }
}

TEST(text_test, invisible_characters_leave_the_text_and_nothing_else_does) {
  // Letters of several scripts, spaces, an accent and an emoji are visible and must survive whole.
  const std::pair<std::string, std::string> cases[] = {
      {"Statement-2026-11.pdf\u3164", "Statement-2026-11.pdf"},
      {"a\u115F\u1160b\uFFA0c\u2800d", "abcd"},
      {"in\u00ADvoice\u200B.pdf\u200D\uFEFF", "invoice.pdf"},
      {"tag\U000E0041\U000E007F.txt", "tag.txt"},
      {"中文 한글 émoji\U0001F600 .txt", "中文 한글 émoji\U0001F600 .txt"},
      // Not UTF-8: replaced, so no byte joins another into a character.
      {"\xE2\u200B\x80\x8B", "\uFFFD\uFFFD\uFFFD"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(withoutInvisibleCharacters(text), expected);
  }
}
