/*
 * Tests makePageFunction by building handlers from lambdas and calling their Call with raw JSON
 * element texts. Each outcome is compared as one "result: …" or "error: …" line. The tables cover
 * conversion for each parameter type, a collecting rest parameter, each return shape and a plain
 * function pointer. Sentinels show whether the handler ran at all.
 */
#include "bridge/page_function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// What a call yields, as one comparable text.
std::string outcomeText(const callOutcome& outcome) {
  // The prefix keeps a failure with an empty error text apart from a result.
  return outcome.Failed ? "error: " + outcome.Error : "result: " + outcome.ResultJson;
}

// Calls straight through Call, which does not check the element count, so each test passes as many
// elements as the handler takes.
std::string callWith(pageFunction& function, const std::vector<std::string>& raw) {
  return outcomeText(function.Call(raw));
}

}  // namespace

TEST(page_function_test, text_parameter) {
  // "<not called>" stays put when a conversion fails, since the handler runs only after its
  // arguments convert; it is reset before each row.
  std::string seen = "<not called>";
  pageFunction function = makePageFunction([&](const std::string& text) {
    seen = text;
    return true;
  });
  EXPECT_EQ(function.ParameterCount, 1u);
  EXPECT_FALSE(function.Collecting);
  struct row {
    std::string raw;
    std::string outcome;
    std::string seen;
  };
  // A null argument still calls the handler, with an empty text, while any kind other than string
  // or null fails before the call.
  const row rows[] = {
      {"\"alpha\"", "result: true", "alpha"},
      {"\"a\\u00e9\\n\"", "result: true", "a\xC3\xA9\n"},
      {"null", "result: true", ""},
      {"\"\"", "result: true", ""},
      {"8000", "error: json: cannot store a number in a text", "<not called>"},
      {"true", "error: json: cannot store a boolean in a text", "<not called>"},
      {"[\"alpha\"]", "error: json: cannot store an array in a text", "<not called>"},
      {"{\"a\":1}", "error: json: cannot store an object in a text", "<not called>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.raw);
    seen = "<not called>";
    EXPECT_EQ(callWith(function, {r.raw}), r.outcome);
    EXPECT_EQ(seen, r.seen);
  }
}

TEST(page_function_test, other_parameter_types) {
  pageFunction flag = makePageFunction([](bool b) { return b; });
  pageFunction whole = makePageFunction([](std::int64_t n) { return n; });
  pageFunction real = makePageFunction([](double x) { return x; });
  struct row {
    pageFunction* function;
    std::string raw;
    std::string outcome;
  };
  // Null gives the fresh value (false, 0), and a number written with a fraction never reaches an
  // integer parameter. -1.5e3 comes back as -1500 because results are written in their shortest
  // form.
  const row rows[] = {
      {&flag, "true", "result: true"},
      {&flag, "null", "result: false"},
      {&flag, "1", "error: json: cannot store a number in a boolean"},
      {&whole, "-9223372036854775808", "result: -9223372036854775808"},
      {&whole, "null", "result: 0"},
      {&whole, "9223372036854775808",
       "error: json: cannot store a number outside the range of an integer"},
      {&whole, "2.0",
       "error: json: cannot store a number with a fraction or an exponent in an integer"},
      {&whole, "\"7\"", "error: json: cannot store a string in an integer"},
      {&real, "-1.5e3", "result: -1500"},
      {&real, "0.1", "result: 0.1"},
      {&real, "1e400", "error: json: cannot store a number outside the range of a number"},
      {&real, "false", "error: json: cannot store a boolean in a number"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.raw);
    EXPECT_EQ(callWith(*r.function, {r.raw}), r.outcome);
  }
}

TEST(page_function_test, collecting_last_parameter) {
  std::string seen;
  pageFunction function = makePageFunction([&](bool first, rest<std::string> others) {
    seen = first ? "yes" : "no";
    for (const std::string& text : others.Items) seen += "|" + text;
  });
  // The rest parameter counts once in ParameterCount, and Collecting marks it.
  EXPECT_EQ(function.ParameterCount, 2u);
  EXPECT_TRUE(function.Collecting);
  // With no further elements the rest is empty, and a void handler yields a null result.
  EXPECT_EQ(callWith(function, {"true"}), "result: null");
  EXPECT_EQ(seen, "yes");
  // The null element becomes an empty text inside the rest, hence the doubled bar.
  EXPECT_EQ(callWith(function, {"false", "\"a\"", "null", "\"c\""}), "result: null");
  EXPECT_EQ(seen, "no|a||c");
  seen = "<not called>";
  // A failing element inside the rest stops the call before the handler runs.
  EXPECT_EQ(callWith(function, {"true", "\"a\"", "3"}),
            "error: json: cannot store a number in a text");
  EXPECT_EQ(seen, "<not called>");
  // The first argument that does not convert decides.
  EXPECT_EQ(callWith(function, {"\"x\"", "3"}), "error: json: cannot store a string in a boolean");
}

TEST(page_function_test, yield_shapes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct row {
    const char* name;
    pageFunction function;
    std::string outcome;
  };
  // pageError{} has no text and yields null, while pageError{""} holds an empty text and still
  // fails. In a pair the error wins over the value, and a value with no JSON form fails even when
  // no error is given.
  const row rows[] = {
      {"nothing", makePageFunction([] {}), "result: null"},
      {"a boolean", makePageFunction([] { return false; }), "result: false"},
      {"a text", makePageFunction([] { return std::string("<a\"b>"); }),
       "result: \"\\u003ca\\\"b\\u003e\""},
      {"absent error", makePageFunction([] { return pageError{}; }), "result: null"},
      {"error", makePageFunction([] { return pageError{"broken"}; }), "error: broken"},
      {"empty error", makePageFunction([] { return pageError{""}; }), "error: "},
      {"value, no error",
       makePageFunction([] { return std::pair<std::int64_t, pageError>(3, pageError{}); }),
       "result: 3"},
      {"value and error",
       makePageFunction([] { return std::pair<std::int64_t, pageError>(3, pageError{"late"}); }),
       "error: late"},
      {"no JSON form", makePageFunction([=] { return nan; }),
       "error: json: unsupported value: NaN"},
      {"no JSON form, error absent",
       makePageFunction([=] { return std::pair<double, pageError>(-inf, pageError{}); }),
       "error: json: unsupported value: -Inf"},
      {"a number", makePageFunction([] { return 0.5; }), "result: 0.5"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Copied because rows is const and callWith takes the function by non-const reference.
    pageFunction function = r.function;
    EXPECT_EQ(function.ParameterCount, 0u);
    EXPECT_EQ(callWith(function, {}), r.outcome);
  }
}

TEST(page_function_test, plain_function_pointer) {
  // The unary plus turns the capture-less lambda into a function pointer, which makePageFunction
  // also handles through std::function deduction.
  pageFunction function = makePageFunction(+[](std::string a, std::string b) { return a + b; });
  EXPECT_EQ(function.ParameterCount, 2u);
  EXPECT_EQ(callWith(function, {"\"a\"", "\"b\""}), "result: \"ab\"");
}
