/*
 * Reads and writes the per-host zoom levels as one flat JSON object, and picks the host a page's
 * level belongs to. readZoomLevels keeps only numeric members inside the zoom range.
 * writeZoomLevels puts one member per line, in the map's key order. rememberZoomLevel compares
 * levels with the sameLevel tolerance, so 100 % removes an entry and a near repeat changes
 * nothing.
 */
#include "shell/webkitgtk/zoom_levels.h"

#include <charconv>
#include <cmath>

#include "base/ascii.h"
#include "base/json.h"
#include "base/url.h"

namespace {

// The zoom steps' range (browser_key_rules.h).
constexpr double lowestLevel = 0.25;
constexpr double highestLevel = 5.0;
constexpr double sameLevel = 0.001;

bool isLevel(double level) {
  return std::isfinite(level) && level >= lowestLevel - sameLevel &&
         level <= highestLevel + sameLevel;
}

bool readNumber(const std::string& literal, double& value) {
  const char* end = literal.data() + literal.size();
  auto [stop, error] = std::from_chars(literal.data(), end, value);
  // The whole literal must be the number: "1.5x" stops early and is refused.
  return error == std::errc() && stop == end;
}

std::string numberText(double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "1";
}

}  // namespace

zoomLevels readZoomLevels(std::string_view text) {
  zoomLevels levels;
  jsonReadResult read = readJson(text);
  // Any parse error, or a value that is not an object, gives an empty map.
  if (!read.Error.empty() || read.Value.Kind != jsonKind::object) return levels;
  for (const jsonMember& member : read.Value.Members) {
    double level = 0;
    if (member.Key.empty() || member.Value.Kind != jsonKind::number ||
        !readNumber(member.Value.Text, level) || !isLevel(level)) {
      continue;
    }
    levels[member.Key] = level;
  }
  return levels;
}

std::string writeZoomLevels(const zoomLevels& levels) {
  std::string text = "{";
  const char* separator = "\n";
  for (const auto& [host, level] : levels) {
    text += separator;
    text += "  " + writeJsonString(host) + ": " + numberText(level);
    separator = ",\n";
  }
  // An empty map writes "{}\n"; otherwise the closing brace goes on its own line.
  text += levels.empty() ? "}\n" : "\n}\n";
  return text;
}

std::string zoomHostOf(std::string_view address) {
  std::string scheme = asciiLower(splitUrl(address).Scheme);
  if (scheme != "http" && scheme != "https") return std::string();
  return comparableHost(address);
}

bool rememberZoomLevel(zoomLevels& levels, const std::string& host, double level) {
  if (host.empty() || !isLevel(level)) return false;
  auto kept = levels.find(host);
  // For example 1.0004 counts as 100 %: the host's entry is erased, and the call is false only if
  // there was none.
  if (std::abs(level - 1.0) < sameLevel) {
    if (kept == levels.end()) return false;
    levels.erase(kept);
    return true;
  }
  // A level within the tolerance of the kept one reports no change, so a caller need not write the
  // file again.
  if (kept != levels.end() && std::abs(kept->second - level) < sameLevel) return false;
  levels[host] = level;
  return true;
}
