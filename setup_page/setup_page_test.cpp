/*
 * Checks the built-in setup page template's fixed structure and how setupPage fills it. One test
 * counts exact occurrences of markup pieces in the raw template, including pieces that must be
 * absent. The other runs a table of address, error and key values through setupPage and checks
 * each filled spot, the exact page length, and the unchanged text before the first placeholder and
 * after the last one.
 */
#include "setup_page/setup_page.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pages/page_resources.h"

namespace {

// Counts non-overlapping occurrences: each search starts again after the end of the previous
// match, so "aa" is found once in "aaa".
std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != text.npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

TEST(setup_page_test, template_has_the_page_structure) {
  const std::string_view text = setupPageTemplate();
  EXPECT_TRUE(text.starts_with("<!doctype html>\n<html lang=\"zh-CN\">\n"));
  EXPECT_TRUE(text.ends_with("</script>\n</body>\n</html>\n"));
  EXPECT_EQ(text.find('\r'), text.npos);
  // Each piece must appear exactly its count of times; a count of zero asserts that the piece is
  // absent.
  const struct {
    std::string_view part;
    std::size_t count;
  } parts[] = {
      {"{{NAME}}", 2},
      {"{{URL}}", 1},
      {"{{ERR}}", 1},
      {"{{KEY}}", 1},
      {"var key = \"{{KEY}}\";\nif (key && window._rpc) window._rpc.page = key;", 1},
      {"<meta charset=\"utf-8\">", 1},
      {"<title>{{NAME}}</title>", 1},
      {"<h1>{{NAME}}</h1>", 1},
      {"<input id=\"u\" value=\"{{URL}}\" placeholder=\"https://\" autofocus>", 1},
      {"<button id=\"b\">连接 / Connect</button>", 1},
      {"<div class=\"err\" id=\"e\">{{ERR}}</div>", 1},
      {"<p>填写服务器地址（例如 https://corvane.example 或 http://服务器IP:8000）<br>"
       "Enter your server address</p>",
       1},
      {"\"地址格式不正确 / Invalid address\"", 1},
      {"<input", 1},
      {"<button", 1},
      {"<style>", 1},
      {"<script", 1},
      {"<main>", 1},
      {"<form", 0},
      {"type=", 0},
      {"name=", 0},
      // Nothing may be loaded from elsewhere.
      {"src=", 0},
      {"href=", 0},
      {"url(", 0},
      {"@import", 0},
  };
  for (const auto& [part, count] : parts) {
    SCOPED_TRACE(part);
    EXPECT_EQ(countOf(text, part), count);
  }
}

TEST(setup_page_test, fills_the_placeholders) {
  const struct {
    std::string address;
    std::string error;
    std::string key;
    std::string field;  // what stands between the value attribute's quotes
  } cases[] = {
      {"", "", "", ""},
      {"https://corvane.example", "", "0123456789abcdef0123456789abcdef",
       "https://corvane.example"},
      {"\"https://a\"\"b\"", "", "", "https://ab"},
      {"\"\"\"", "", "", ""},
      {"say \"hi\"", "say \"hi\"", "k", "say hi"},
      {"<b>&amp;'x'</b>", "<i>&lt;'&'</i>", "", "<b>&amp;'x'</b>"},
      // Values are never read again for placeholders, the key's included.
      {"{{ERR}}{{NAME}}{{KEY}}{{URL}}", "{{URL}}{{KEY}}{{NAME}}{{ERR}}", "{{URL}}",
       "{{ERR}}{{NAME}}{{KEY}}{{URL}}"},
      {"{{NA\"ME}}", "", "", "{{NAME}}"},
      {"{{", "}}", "", "{{"},
      {"服务器\t \n", "地址格式不正确", "", "服务器\t \n"},
  };
  const std::string_view text = setupPageTemplate();
  // The field column is the address with every double quote removed; "{{NA\"ME}}" shows that a
  // placeholder formed by that removal is not filled again.
  for (const auto& [address, error, key, field] : cases) {
    SCOPED_TRACE(address + " | " + error + " | " + key);
    const std::string page = setupPage(address, error, key);
    EXPECT_EQ(countOf(page, "<title>Corvane</title>"), 1u);
    EXPECT_EQ(countOf(page, "<h1>Corvane</h1>"), 1u);
    EXPECT_EQ(countOf(page, "value=\"" + field + "\" placeholder=\"https://\""), 1u);
    EXPECT_EQ(countOf(page, "<div class=\"err\" id=\"e\">" + error + "</div>"), 1u);
    EXPECT_EQ(countOf(page, "var key = \"" + key + "\";"), 1u);
    // Around the filled spots the page is the template byte for byte.
    const std::size_t placeholders = 2 * 8 + 7 + 7 + 7;
    // Traced for the second case: 37 placeholder bytes leave, and 14 bytes for the two names, 23
    // for the address and 32 for the key come in, so the page is 32 bytes longer than the
    // template.
    EXPECT_EQ(page.size(),
              text.size() - placeholders + 2 * 7 + field.size() + error.size() + key.size());
    EXPECT_TRUE(page.starts_with(text.substr(0, text.find("{{NAME}}"))));
    // This check requires {{KEY}} to be the template's last placeholder.
    EXPECT_TRUE(page.ends_with(text.substr(text.find("{{KEY}}") + 7)));
  }
  // Without a key the page sets none.
  EXPECT_EQ(setupPage("a", "b"), setupPage("a", "b", ""));
}

}  // namespace
