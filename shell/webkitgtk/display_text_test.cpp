/*
 * Runs plainLine and notificationBody over tables of cases, each under SCOPED_TRACE so a failure
 * names its label. The first table covers one-line labels, from dropped controls and replaced
 * invalid bytes to cuts that keep whole characters within the limit. The second covers bodies that
 * keep their lines and are escaped only for a service that reads markup.
 */
#include "shell/webkitgtk/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DisplayText, a_page_text_is_made_one_plain_line) {
  struct lineCase {
    const char* Label;
    std::string Text;
    std::size_t Max;
    std::string Line;
  };
  // The ellipsis and each Chinese character take 3 bytes each. With limit 7, "ab中文" reaches 8
  // bytes, so it is cut back to 4 bytes; that lands inside 中 and falls back to "ab", giving "ab…".
  // With limit 8 it keeps "ab中", and the ellipsis makes exactly 8.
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

TEST(DisplayText, a_notification_body_keeps_its_lines_and_is_escaped_for_markup) {
  struct bodyCase {
    const char* Label;
    std::string Text;
    bool Markup;
    std::string Body;
  };
  const bodyCase cases[] = {
      {"plain service", "<b>5 new</b> & more\nsecond line", false,
       "<b>5 new</b> & more\nsecond line"},
      {"markup service", "<b>5 new</b> & more\nsecond line", true,
       "&lt;b&gt;5 new&lt;/b&gt; &amp; more\nsecond line"},
      {"a link", "<a href=\"file:///etc\">x</a>", true,
       "&lt;a href=&quot;file:///etc&quot;&gt;x&lt;/a&gt;"},
      {"an image", "<img src='x'/>", true, "&lt;img src=&#39;x&#39;/&gt;"},
      {"an entity already", "&amp;", true, "&amp;amp;"},
      {"controls and bidi",
       "a\x1b\xe2\x80\xae"
       "b\r\nc",
       false, "ab \nc"},
      {"line separator",
       "a\xe2\x80\xa8"
       "b",
       false, "a\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    // Cleaning comes before escaping, and escaping knows no entities, so "&amp;" becomes
    // "&amp;amp;".
    EXPECT_EQ(notificationBody(c.Text, c.Markup), c.Body);
  }
  // Cut before escaping: an escape is never cut in half.
  EXPECT_EQ(notificationBody("<<<<<<", true, 4), "&lt;…");
  // 5000 bytes stop at 2001, are cut to 1997, and the 3-byte ellipsis brings them to exactly the
  // default 2000.
  EXPECT_EQ(notificationBody(std::string(5000, 'x'), false).size(), 2000u);
}

}  // namespace
