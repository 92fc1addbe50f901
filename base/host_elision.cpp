/*
 * Shortens a host for display. A host with more code points than the limit becomes an ellipsis
 * followed by the host's last characters, never fewer than its registrable domain or, failing
 * that, its last two labels. Characters are counted by skipping UTF-8 continuation bytes, and the
 * kept end is found by walking back from the host's last byte.
 */
#include "base/host_elision.h"

#include <algorithm>

namespace {

constexpr std::string_view ellipsis = "\u2026";

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += isContinuationByte(c) ? 0 : 1;
  return count;
}

// Where the last count characters of text begin.
std::size_t startOfLastCharacters(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  while (start > 0 && count > 0) {
    --start;
    if (!isContinuationByte(text[start])) --count;
  }
  return start;
}

bool endsWithLabels(std::string_view host, std::string_view end) {
  if (end.empty() || end.size() > host.size() || !host.ends_with(end)) return false;
  // The match must begin a label, so "example.com" is not an end of "myexample.com".
  return end.size() == host.size() || host[host.size() - end.size() - 1] == '.';
}

std::string_view lastTwoLabels(std::string_view host) {
  std::size_t dot = host.rfind('.');
  // With no dot, or only a leading one, the whole host stands for the domain, so a single label is
  // never shortened.
  if (dot == std::string_view::npos || dot == 0) return host;
  std::size_t before = host.rfind('.', dot - 1);
  return before == std::string_view::npos ? host : host.substr(before + 1);
}

}  // namespace

std::string elidedHost(std::string_view host, std::string_view registrableDomain,
                       std::size_t maxCharacters) {
  std::size_t length = characterCount(host);
  if (length <= maxCharacters) return std::string(host);
  std::string_view domain =
      endsWithLabels(host, registrableDomain) ? registrableDomain : lastTwoLabels(host);
  // For "app.example.com" (15 characters) at a limit of 14, room is 13, which beats the domain's
  // 11, so the last 13 characters "p.example.com" are kept.
  std::size_t room = maxCharacters > 0 ? maxCharacters - 1 : 0;  // one for the ellipsis
  std::size_t keep = std::max(room, characterCount(domain));
  // A single 30-character label at a limit of 10 keeps 30 characters, so the host comes back
  // whole.
  if (keep >= length) return std::string(host);
  std::string_view end = host.substr(startOfLastCharacters(host, keep));
  // "abcdef.example.com" at 13 keeps 12 characters, ".example.com", shown as "…example.com".
  if (end.starts_with('.')) end.remove_prefix(1);
  return std::string(ellipsis) + std::string(end);
}
