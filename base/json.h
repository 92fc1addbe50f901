// A strict JSON reader (RFC 8259) and the string writer of the settings file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class jsonKind { null, boolean, number, string, array, object };

struct jsonMember;

struct jsonValue {
  jsonKind Kind = jsonKind::null;
  bool Boolean = false;
  std::string Text;  // a string's decoded text, or a number's literal as written
  std::vector<jsonValue> Items;
  std::vector<jsonMember> Members;  // in text order, duplicates kept
  std::size_t Begin = 0;            // where the value stands in the read text
  std::size_t End = 0;
};

struct jsonMember {
  std::string Key;
  jsonValue Value;
};

// Error is empty when the text was one well-formed JSON value. Error texts
// say what is wrong and at which byte offset; they never quote the input.
struct jsonReadResult {
  jsonValue Value;
  std::string Error;
};

// Nesting deeper than this is refused, so no input can exhaust the stack.
constexpr std::size_t jsonMaxDepth = 1000;

constexpr std::size_t jsonAllLevels = static_cast<std::size_t>(-1);

// keptLevels limits how many levels of containers keep their children: 0
// keeps the top-level value only (a container then has Kind, Begin and End
// but no Items or Members), 1 also its children, and so on. The whole text is
// checked either way; readers that need only the top of a large text keep
// its memory small.
jsonReadResult readJson(std::string_view text, std::size_t keptLevels = jsonAllLevels);

// "null", "boolean", "number", "string", "array" or "object".
std::string_view jsonKindName(jsonKind kind);

// A JSON string literal: quotes and backslashes escaped, <, > and & as
// \u003c \u003e \u0026, control characters as \b \f \n \r \t or \u00xx,
// U+2028/U+2029 escaped, each byte of invalid UTF-8 as \ufffd.
std::string writeJsonString(std::string_view text);
// The same without its quotes: a text between the double quotes of a page
// resource's script (pages/page_resources.h).
std::string jsonStringContent(std::string_view text);
