/*
 * Converts parsed JSON values into the C++ types that page functions take, and writes their
 * results back as JSON text. Each convertArgument checks the value's kind and leaves the output
 * untouched for null. On a kind mismatch or a number it cannot hold, it returns a "json: cannot
 * store …" text. Each writeResult returns either the JSON text or an error text.
 */
#include "bridge/page_function.h"

#include <charconv>
#include <cmath>

namespace {

// Chooses "an" only when the noun starts with a lower-case vowel: "array" gives "an array", and
// "text" gives "a text".
std::string withArticle(std::string_view noun) {
  bool vowel = !noun.empty() && std::string_view("aeiou").find(noun[0]) != std::string_view::npos;
  return std::string(vowel ? "an " : "a ") + std::string(noun);
}

std::string cannotStore(jsonKind kind, std::string_view target) {
  return "json: cannot store " + withArticle(jsonKindName(kind)) + " in " + withArticle(target);
}

// The literal is already a JSON number, so it is an integer exactly when it has no '.', 'e' or
// 'E'. "2.0" and "1e3" therefore fail even though they are whole.
bool isIntegerLiteral(std::string_view literal) {
  return literal.find_first_of(".eE") == std::string_view::npos;
}

}  // namespace

std::string convertArgument(const jsonValue& value, std::string& out) {
  if (value.Kind == jsonKind::null) return std::string();
  if (value.Kind != jsonKind::string) return cannotStore(value.Kind, "text");
  out = value.Text;
  return std::string();
}

std::string convertArgument(const jsonValue& value, bool& out) {
  if (value.Kind == jsonKind::null) return std::string();
  if (value.Kind != jsonKind::boolean) return cannotStore(value.Kind, "boolean");
  out = value.Boolean;
  return std::string();
}

std::string convertArgument(const jsonValue& value, std::int64_t& out) {
  if (value.Kind == jsonKind::null) return std::string();
  if (value.Kind != jsonKind::number) return cannotStore(value.Kind, "integer");
  const std::string& literal = value.Text;
  if (!isIntegerLiteral(literal)) {
    return "json: cannot store a number with a fraction or an exponent in an integer";
  }
  std::int64_t parsed = 0;
  // from_chars fails for values past the int64 range, such as 9223372036854775808, and the end
  // check refuses any characters it did not consume.
  auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), parsed);
  if (error != std::errc() || end != literal.data() + literal.size()) {
    return "json: cannot store a number outside the range of an integer";
  }
  out = parsed;
  return std::string();
}

std::string convertArgument(const jsonValue& value, double& out) {
  if (value.Kind == jsonKind::null) return std::string();
  if (value.Kind != jsonKind::number) return cannotStore(value.Kind, "number");
  const std::string& literal = value.Text;
  double parsed = 0;
  auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), parsed);
  if (error != std::errc() || end != literal.data() + literal.size()) {
    return "json: cannot store a number outside the range of a number";
  }
  out = parsed;
  return std::string();
}

jsonWritten writeResult(bool value) { return {value ? "true" : "false", std::string()}; }

jsonWritten writeResult(const std::string& value) {
  return {writeJsonString(value), std::string()};
}

jsonWritten writeResult(std::int64_t value) { return {std::to_string(value), std::string()}; }

jsonWritten writeResult(double value) {
  // NaN and the infinities have no JSON number form, so they fail instead of producing text.
  if (std::isnan(value)) return {std::string(), "json: unsupported value: NaN"};
  if (std::isinf(value)) {
    return {std::string(),
            value > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf"};
  }
  char buffer[32];
  // to_chars without a format gives the shortest text that reads back to the same double: 0.1
  // stays "0.1" and -1.5e3 becomes "-1500".
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;  // 32 characters hold the shortest form of every double
  return {std::string(buffer, end), std::string()};
}
