#include "base/temporary_names.h"

#include "base/ascii.h"

namespace {

constexpr std::string_view suffix = ".tmp";

// The names are written with lower-case hexadecimal digits only.
bool isLowerHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f'); }

// Most significant digit first, and always at least one, so 0 gives "0" and 0x1f gives "1f".
std::string hexText(std::uint64_t value) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % 16]);
    value /= 16;
  } while (value > 0);
  return text;
}

}  // namespace

std::string temporaryFileName(std::string_view fileName, std::uint64_t processId,
                              std::uint64_t unique) {
  return std::string(fileName) + "." + std::to_string(processId) + "-" + hexText(unique) +
         std::string(suffix);
}

std::optional<std::uint64_t> temporaryFileOwner(std::string_view candidate,
                                                std::string_view fileName) {
  if (!candidate.starts_with(fileName) || !candidate.ends_with(suffix)) return std::nullopt;
  std::string_view middle = candidate.substr(fileName.size());
  // A file name that ends in ".tmp" can overlap the suffix, as "a.tmp" checked against itself
  // does; that is no temporary name.
  if (middle.size() < suffix.size()) return std::nullopt;
  middle.remove_suffix(suffix.size());
  if (middle.empty()) return 0;  // "<file>.tmp"
  if (middle.front() != '.') return std::nullopt;
  middle.remove_prefix(1);
  std::size_t dash = middle.find('-');
  // At most 19 digits keeps the decimal sum below 2^64, since nineteen nines fit; the unique part
  // after the dash must not be empty.
  if (dash == 0 || dash == std::string_view::npos || dash > 19 || dash + 1 == middle.size())
    return std::nullopt;
  std::uint64_t processId = 0;
  for (char c : middle.substr(0, dash)) {
    if (!isAsciiDigit(c)) return std::nullopt;
    processId = processId * 10 + static_cast<std::uint64_t>(c - '0');
  }
  for (char c : middle.substr(dash + 1)) {
    if (!isLowerHexDigit(c)) return std::nullopt;
  }
  // 0 is kept for the fixed name.
  if (processId == 0) return std::nullopt;
  return processId;
}
