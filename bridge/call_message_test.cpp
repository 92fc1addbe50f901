/*
 * Checks readCallMessage against tables of texts. Accepted texts must yield the expected id,
 * method and raw params with no error. Rejected texts must yield the exact error text, including
 * its byte offset, and an empty message. A last case reads with senders refused: params are
 * dropped, but the text is still checked in full.
 */
#include "bridge/call_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

// Keys match whatever their ASCII case, and a missing key or a null value leaves the field at its
// default. With a repeated key a later null does not clear an earlier value, and a repeated params
// replaces the earlier list rather than appending to it.
TEST(call_message_test, valid_messages) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  struct row {
    std::string text;
    std::int64_t id;
    std::string method;
    std::vector<std::string> params;
  };
  const row rows[] = {
      {R"({"id":1,"method":"qvSaveServer","params":["alpha"]})", 1, "qvSaveServer", {"\"alpha\""}},
      {"null", 0, "", {}},
      {" \t\r\nnull\n ", 0, "", {}},
      {"{}", 0, "", {}},
      {R"({"ID":2,"Method":"m","PARAMS":[]})", 2, "m", {}},
      {"{\"PARAM\xC5\xBF\":[1],\"method\":\"\xE2\x84\xAA\"}", 0, "\xE2\x84\xAA", {"1"}},
      {"{\"m\xC3\xA9thod\":\"x\",\"method\":\"y\"}", 0, "y", {}},
      {R"({"id":null,"method":null,"params":null})", 0, "", {}},
      {R"({"id":5,"id":null,"method":"a","method":"b"})", 5, "b", {}},
      {R"({"params":[1],"params":[2,3]})", 0, "", {"2", "3"}},
      {R"({"id":-0})", 0, "", {}},
      {R"({"id":-3})", -3, "", {}},
      {R"({"id":9223372036854775807})", highest, "", {}},
      {R"({"id":-9223372036854775808})", lowest, "", {}},
      {R"({"other":{"id":4},"id":3,"extra":[1,2]})", 3, "", {}},
      {R"({"params":[ null , true,-1.5e3, "a\u0062" ,[1, {"k":"v"}] , {} ]})",
       0,
       "",
       {"null", "true", "-1.5e3", "\"a\\u0062\"", "[1, {\"k\":\"v\"}]", "{}"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // The one-argument form keeps params, as the expected params of these rows show.
    callMessageRead read = readCallMessage(r.text);
    EXPECT_EQ(read.Error, "");
    EXPECT_EQ(read.Message.Id, r.id);
    EXPECT_EQ(read.Message.Method, r.method);
    EXPECT_EQ(read.Message.Params, r.params);
  }
}

// Offsets count bytes from the start of the text. 6 is where the value after {"id": begins, and 10
// where the value after {"method": or {"params": begins. In the trailing-comma row, 33 is the
// closing bracket right after the comma.
TEST(call_message_test, invalid_messages) {
  struct row {
    std::string text;
    std::string error;
  };
  // id refuses fractions and exponents even when the value is whole, as 1.0 and 1e3 show, and one
  // past either int64 extreme is out of range.
  const row rows[] = {
      {"", "unexpected end of input at offset 0"},
      {"   ", "unexpected end of input at offset 3"},
      {"{\"id\":1", "unexpected end of input in object at offset 7"},
      {"{} {}", "invalid character after the top-level value at offset 3"},
      {"{}x", "invalid character after the top-level value at offset 2"},
      {"[1]", "a call message must be an object, not an array"},
      {"\"text\"", "a call message must be an object, not a string"},
      {"42", "a call message must be an object, not a number"},
      {R"({"id":1.5})", "id must be an integer without a fraction or an exponent at offset 6"},
      {R"({"id":1.0})", "id must be an integer without a fraction or an exponent at offset 6"},
      {R"({"id":1e3})", "id must be an integer without a fraction or an exponent at offset 6"},
      {R"({"id":9223372036854775808})", "id is outside the signed 64-bit range at offset 6"},
      {R"({"id":-9223372036854775809})", "id is outside the signed 64-bit range at offset 6"},
      {R"({"id":"1"})", "id must be an integer, not a string at offset 6"},
      {R"({"Id":true})", "id must be an integer, not a boolean at offset 6"},
      {R"({"method":7})", "method must be a string, not a number at offset 10"},
      {R"({"method":["a"]})", "method must be a string, not an array at offset 10"},
      {R"({"params":"a"})", "params must be an array, not a string at offset 10"},
      {R"({"params":{}})", "params must be an array, not an object at offset 10"},
      {R"({"id":1,"method":"m","params":[1,]})", "trailing comma in array at offset 33"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    callMessageRead read = readCallMessage(r.text);
    EXPECT_EQ(read.Error, r.error);
    // Any error leaves the whole message at its defaults, with no partly read id or method.
    EXPECT_EQ(read.Message.Id, 0);
    EXPECT_EQ(read.Message.Method, "");
    EXPECT_TRUE(read.Message.Params.empty());
  }
}

// With false as the second argument, id and method still come through, but params are read and
// dropped.
TEST(call_message_test, refused_senders_keep_no_params) {
  callMessageRead read =
      readCallMessage(R"({"id": 7, "method": "m", "params": [1, "a", [2]]})", false);
  ASSERT_EQ(read.Error, "");
  EXPECT_EQ(read.Message.Id, 7);
  EXPECT_EQ(read.Message.Method, "m");
  EXPECT_TRUE(read.Message.Params.empty());
  // Still checked in full.
  EXPECT_NE(readCallMessage(R"({"id": 7, "params": [1,]})", false).Error, "");
  EXPECT_NE(readCallMessage(R"({"id": 7, "params": "x"})", false).Error, "");
}
