#include "bridge/call_message.h"

#include <charconv>

#include "base/json.h"
#include "base/utf.h"

namespace {

std::string atOffset(std::string what, std::size_t offset) {
  return what + " at offset " + std::to_string(offset);
}

std::string kindWithArticle(jsonKind kind) {
  std::string_view name = jsonKindName(kind);
  bool vowel = name == "array" || name == "object";
  return std::string(vowel ? "an " : "a ") + std::string(name);
}

std::string wrongKind(std::string_view member, std::string_view wanted, const jsonValue& value) {
  return atOffset(std::string(member) + " must be " + std::string(wanted) + ", not " +
                      kindWithArticle(value.Kind),
                  value.Begin);
}

std::string readId(const jsonValue& value, std::int64_t& out) {
  if (value.Kind != jsonKind::number) return wrongKind("id", "an integer", value);
  const std::string& literal = value.Text;
  if (literal.find_first_of(".eE") != std::string::npos) {
    return atOffset("id must be an integer without a fraction or an exponent", value.Begin);
  }
  std::int64_t parsed = 0;
  auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), parsed);
  if (error != std::errc() || end != literal.data() + literal.size()) {
    return atOffset("id is outside the signed 64-bit range", value.Begin);
  }
  out = parsed;
  return std::string();
}

}  // namespace

callMessageRead readCallMessage(std::string_view text, bool keepParams) {
  callMessageRead result;
  // The object, its params and their elements: deeper levels are checked,
  // not kept, so a large argument costs no tree of its own here.
  jsonReadResult read = readJson(text, keepParams ? 2 : 1);
  if (!read.Error.empty()) {
    result.Error = read.Error;
    return result;
  }
  const jsonValue& root = read.Value;
  if (root.Kind == jsonKind::null) return result;
  if (root.Kind != jsonKind::object) {
    result.Error = "a call message must be an object, not " + kindWithArticle(root.Kind);
    return result;
  }
  callMessage& message = result.Message;
  // Members in text order: a later one of the same name replaces an earlier
  // one, except that null leaves what is there.
  for (const jsonMember& member : root.Members) {
    const jsonValue& value = member.Value;
    if (value.Kind == jsonKind::null) continue;
    std::string error;
    if (keyMatches(member.Key, "id")) {
      error = readId(value, message.Id);
    } else if (keyMatches(member.Key, "method")) {
      if (value.Kind != jsonKind::string) {
        error = wrongKind("method", "a string", value);
      } else {
        message.Method = value.Text;
      }
    } else if (keyMatches(member.Key, "params")) {
      if (value.Kind != jsonKind::array) {
        error = wrongKind("params", "an array", value);
      } else {
        message.Params.clear();
        for (const jsonValue& item : value.Items) {
          message.Params.emplace_back(text.substr(item.Begin, item.End - item.Begin));
        }
      }
    } else if (keyMatches(member.Key, "page") && value.Kind == jsonKind::string) {
      // Pages that sent a member of this name before it meant anything
      // keep working: anything but a string is ignored like any member.
      message.PageKey = value.Text;
    }
    if (!error.empty()) {
      result.Message = callMessage();
      result.Error = error;
      return result;
    }
  }
  return result;
}
