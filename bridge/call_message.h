// The call message a page function posts: {"id": ..., "method": ..., "params": [...]}.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct callMessage {
  std::int64_t Id = 0;
  std::string Method;
  std::vector<std::string> Params;  // each element as its raw JSON text
  std::string PageKey;              // "page": the key of a page the host showed itself
};

// Error is empty when the text was a valid call message.
struct callMessageRead {
  callMessage Message;
  std::string Error;
};

// Member names match without regard to letter case, other members are
// ignored (so is a "page" that is not a string), a missing or null member
// keeps its default, and the bare text null is a message with every member
// missing. Invalid: anything but one object of this form, an id that is not
// an integer literal in the signed 64-bit range, a method that is not a
// string, params that are not an array.
// keepParams false checks params but keeps none of its elements, for a
// sender whose call is refused anyway: its message then costs no memory
// beyond its text, however many arguments it carries.
callMessageRead readCallMessage(std::string_view text, bool keepParams = true);
