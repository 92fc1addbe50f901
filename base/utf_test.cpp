#include "base/utf.h"

#include <gtest/gtest.h>

TEST(utf_test, utf8_to_utf16_and_back) {
  auto [wide, ok] = utf8ToUtf16("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  ASSERT_TRUE(ok);
  EXPECT_EQ(wide, std::u16string(u"a\u00e9\u4e2d\U0001F600"));
  EXPECT_EQ(utf16ToUtf8(wide), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

TEST(utf_test, code_points_of_every_sequence_length) {
  const std::pair<std::string, char32_t> cases[] = {
      {"A", 0x41},
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xC3\xA9", 0xE9},
      {"\xE0\xA0\x80", 0x800},
      {"\xE4\xB8\xAD", 0x4E2D},
      {"\xEF\xBF\xBD", 0xFFFD},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF0\x9F\x98\x80", 0x1F600},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const auto& [text, codePoint] : cases) {
    SCOPED_TRACE(text);
    ASSERT_EQ(utf8SequenceLength(text, 0), text.size());
    EXPECT_EQ(utf8CodePoint(text, 0, text.size()), codePoint);
  }
}

TEST(utf_test, conversion_repairs_and_refuses_nul) {
  EXPECT_EQ(utf8ToUtf16("a\xFF").first, std::u16string(u"a\uFFFD"));
  auto [empty, ok] = utf8ToUtf16(std::string("a\0b", 3));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(utf8ToUtf16("").second);
  const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
  EXPECT_EQ(utf16ToUtf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(utf_test, trims_unicode_white_space_only) {
  struct row {
    std::string text;
    std::string trimmed;
  };
  const row rows[] = {
      {" \t\n\v\f\r alpha \r\n", "alpha"},
      {"\xE3\x80\x80"
       "alpha"
       "\xE3\x80\x80",
       "alpha"},  // ideographic space
      {"\xC2\x85\xC2\xA0\xE1\x9A\x80x\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F",
       "x"},
      {"\xE2\x80\x8B"
       "alpha",
       "\xE2\x80\x8B"
       "alpha"},  // zero-width space stays
      {"\xEF\xBB\xBF"
       "alpha",
       "\xEF\xBB\xBF"
       "alpha"},  // U+FEFF stays
      {"a b", "a b"},
      {"   ", ""},
      {"\xA0x\xA0", "\xA0x\xA0"},  // stray bytes are not spaces
      {"", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(trimWhiteSpace(r.text), r.trimmed);
  }
}

TEST(utf_test, key_matching_uses_simple_case_folding) {
  EXPECT_TRUE(keyMatches("server", "server"));
  EXPECT_TRUE(keyMatches("SeRvEr", "server"));
  EXPECT_TRUE(
      keyMatches("\xC5\xBF"
                 "erver",
                 "server"));                     // U+017F long s
  EXPECT_TRUE(keyMatches("\xE2\x84\xAA", "k"));  // U+212A Kelvin sign
  EXPECT_FALSE(keyMatches("servers", "server"));
  EXPECT_FALSE(keyMatches("serve", "server"));
  EXPECT_FALSE(keyMatches("s\xC3\xA9rver", "server"));
}
