/*
 * Tests the JSON reader's strictness, its error texts, member order and positions, string
 * decoding, depth limit and kept levels, and the string writer, whose output is read back by the
 * reader.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <string>

TEST(json_test, accepts_exactly_rfc8259_texts) {
  struct row {
    std::string text;
    bool ok;
  };
  // Each row is a whole text and whether readJson accepts it. The rejected rows cover a byte-order
  // mark, comments, trailing commas, single quotes, a raw tab, two values, number forms outside
  // the grammar, cut-off literals, bad escapes, and white space outside the four JSON characters.
  const row rows[] = {
      {"{}", true},
      {" \t\r\n[1, -0, 0.5, 1e9, 1E-2, true, false, null, \"x\"]\n", true},
      {"\"top-level string\"", true},
      {"-12.5e+3", true},
      {"", false},
      {"   ", false},
      {"\xEF\xBB\xBF{}", false},  // byte-order mark
      {"{} // comment", false},
      {"/* c */ {}", false},
      {"[1,]", false},
      {"{\"a\":1,}", false},
      {"{'a':1}", false},
      {"\"tab\there\"", false},  // raw control character in a string
      {"{} {}", false},
      {"01", false},
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"1e", false},
      {"tru", false},
      {"nul", false},
      {"\"\\x\"", false},
      {"\"\\u12G4\"", false},
      {"{\"a\" 1}", false},
      {"{1:2}", false},
      {"[1 2]", false},
      {"\f{}", false},  // form feed is not JSON white space
      {"{}\v", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    jsonReadResult result = readJson(r.text);
    EXPECT_EQ(result.Error.empty(), r.ok) << result.Error;
  }
}

TEST(json_test, errors_say_what_and_where_without_quoting_input) {
  // Offset 3 is the ']' after the comma. In "{} {}" the space is skipped and offset 3 is the
  // second '{'. In the control-character case, offset 2 is the byte after 'a'.
  EXPECT_EQ(readJson("[1,]").Error, "trailing comma in array at offset 3");
  EXPECT_EQ(readJson("{} {}").Error, "invalid character after the top-level value at offset 3");
  EXPECT_EQ(readJson("").Error, "unexpected end of input at offset 0");
  EXPECT_EQ(readJson("\"a\x01\"").Error, "control character in string at offset 2");
  // The bare word stands where a value should begin; the error must give only its offset, not the
  // word.
  std::string secret = "{\"k\": s3cr3t}";
  EXPECT_EQ(readJson(secret).Error.find("s3cr3t"), std::string::npos);
}

TEST(json_test, keeps_members_in_order_with_duplicates_and_positions) {
  // Key "b" appears twice and both copies stay in Members. The array's Begin and End span exactly
  // its brackets.
  std::string text = R"({"b": 1, "a": [true, {"x": null}], "b": "two"})";
  jsonReadResult result = readJson(text);
  ASSERT_EQ(result.Error, "");
  const auto& members = result.Value.Members;
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].Key, "b");
  EXPECT_EQ(members[0].Value.Text, "1");
  EXPECT_EQ(members[1].Key, "a");
  EXPECT_EQ(members[2].Value.Text, "two");
  const jsonValue& array = members[1].Value;
  EXPECT_EQ(text.substr(array.Begin, array.End - array.Begin), R"([true, {"x": null}])");
  EXPECT_EQ(text.substr(array.Items[1].Begin, array.Items[1].End - array.Items[1].Begin),
            R"({"x": null})");
}

TEST(json_test, decodes_escapes_and_repairs_bad_utf8) {
  struct row {
    std::string text;
    std::string decoded;
  };
  const row rows[] = {
      {R"("a\"\\\/\b\f\n\r\t")", "a\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u4e2d")", "\xC3\xA9\xE4\xB8\xAD"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a valid pair
      {R"("\ud83d")", "\xEF\xBF\xBD"},            // lone high surrogate
      {R"("\ude00x")", "\xEF\xBF\xBDx"},          // lone low surrogate
      {R"("\ud83d\u0041")",
       "\xEF\xBF\xBD"
       "A"},                                                         // high then non-surrogate
      {"\"\xFF\xFE\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // one U+FFFD per bad byte
      {"\"\xE2\x82\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut-off sequence
      {"\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\"\xC0\xAF\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\"\\u0000\"", std::string("\0", 1)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    jsonReadResult result = readJson(r.text);
    ASSERT_EQ(result.Error, "");
    EXPECT_EQ(result.Value.Kind, jsonKind::string);
    EXPECT_EQ(result.Value.Text, r.decoded);
  }
}

TEST(json_test, deep_nesting_is_refused_not_a_stack_overflow) {
  // Exactly jsonMaxDepth nested arrays are accepted, with the innermost at depth 1000.
  std::string ok(jsonMaxDepth, '[');
  ok += std::string(jsonMaxDepth, ']');
  EXPECT_EQ(readJson(ok).Error, "");
  // A million unclosed brackets fail at depth 1001, before the missing ']' could be noticed.
  std::string deep(1000000, '[');
  EXPECT_NE(readJson(deep).Error.find("nesting deeper than 1000 levels"), std::string::npos);
}

TEST(json_test, string_writer_follows_the_settings_escaping_table) {
  struct row {
    std::string text;
    std::string written;
  };
  const row rows[] = {
      {"plain/path", "\"plain/path\""},
      {"q\"b\\", R"("q\"b\\")"},
      {"<a&b>", R"("\u003ca\u0026b\u003e")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\x1b\x01\x1f", R"("\u001b\u0001\u001f")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x7f", "\"\x7f\""},  // DEL stays raw
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"caf\xC3\xA9 \xE4\xB8\xAD", "\"caf\xC3\xA9 \xE4\xB8\xAD\""},  // raw UTF-8
      {"a\xFF\xC3", R"("a\ufffd\ufffd")"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(writeJsonString(r.text), r.written);
    // The content alone, as a page resource's script takes it between its quotes.
    EXPECT_EQ("\"" + jsonStringContent(r.text) + "\"", r.written);
    jsonReadResult back = readJson(r.written);
    ASSERT_EQ(back.Error, "");
  }
}

TEST(json_test, kept_levels_limit_the_tree_not_the_checking) {
  std::string text = R"({"a": [1, [2, 3]], "b": "x"})";
  // Level 0 keeps only the top object, with no members, yet its End spans the whole text.
  jsonReadResult top = readJson(text, 0);
  ASSERT_EQ(top.Error, "");
  EXPECT_EQ(top.Value.Kind, jsonKind::object);
  EXPECT_TRUE(top.Value.Members.empty());
  EXPECT_EQ(top.Value.End, text.size());

  jsonReadResult two = readJson(text, 2);
  ASSERT_EQ(two.Error, "");
  const jsonValue& array = two.Value.Members[0].Value;
  ASSERT_EQ(array.Items.size(), 2u);
  EXPECT_TRUE(array.Items[1].Items.empty());  // the third level is not kept
  EXPECT_EQ(text.substr(array.Items[1].Begin, array.Items[1].End - array.Items[1].Begin), "[2, 3]");
  EXPECT_EQ(two.Value.Members[1].Value.Text, "x");

  // Checking goes on below the kept levels: the trailing comma in an unkept array is still
  // reported, at offset 13, the ']' after it.
  EXPECT_EQ(readJson(R"({"a": [1, [2,]]})", 0).Error, "trailing comma in array at offset 13");
}
