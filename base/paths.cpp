/*
 * Cleans and joins paths as text alone. A Windows path is split into its volume, a drive "C:" or a
 * UNC host and share, and a body; cleanBody then resolves the body's elements under either rule
 * set. Joining puts a separator between two non-empty parts and cleans the result, so runs of
 * separators and "." or ".." are handled in one place.
 */
#include "base/paths.h"

#include <vector>

#include "base/ascii.h"

namespace {

bool isWindowsSeparator(char c) { return c == '\\' || c == '/'; }

// Length of the volume name: "C:" or a UNC "\\host\share".
std::size_t windowsVolumeLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && isAsciiLetter(path[0])) return 2;
  // A UNC volume needs two separators, then a host starting with neither a separator nor '.', one
  // separator and a non-empty share. "\\server\share\roam" gives the 14-character volume
  // "\\server\share"; a share with no separator after it runs to the path's end.
  if (path.size() >= 5 && isWindowsSeparator(path[0]) && isWindowsSeparator(path[1]) &&
      !isWindowsSeparator(path[2]) && path[2] != '.') {
    std::size_t host = path.find_first_of("\\/", 3);
    if (host == std::string_view::npos || host + 1 >= path.size() ||
        isWindowsSeparator(path[host + 1]))
      return 0;
    std::size_t share = path.find_first_of("\\/", host + 1);
    return share == std::string_view::npos ? path.size() : share;
  }
  return 0;
}

// Resolves "." and ".." among the elements of a path body.
std::string cleanBody(std::string_view body, bool rooted, char separator, bool windows) {
  std::vector<std::string_view> kept;
  std::size_t i = 0;
  // i runs up to body.size() inclusive so the last element is visited. Empty elements, from
  // doubled or trailing separators, are dropped.
  while (i <= body.size()) {
    std::size_t next = i;
    while (next < body.size() && !(windows ? isWindowsSeparator(body[next]) : body[next] == '/'))
      ++next;
    std::string_view element = body.substr(i, next - i);
    if (element.empty() || element == ".") {
      // skipped
    } else if (element == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);
      }
    } else {
      kept.push_back(element);
    }
    i = next + 1;
  }
  std::string out;
  // A rooted body that cleans to nothing leaves the separator alone, so "C:\" stays "C:\".
  if (rooted) out += separator;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) out += separator;
    out.append(kept[k]);
  }
  return out;
}

}  // namespace

std::string cleanWindowsPath(std::string_view path) {
  std::size_t volumeLength = windowsVolumeLength(path);
  std::string volume(path.substr(0, volumeLength));
  // The volume's slashes are rewritten here because cleanBody rewrites only the body.
  for (char& c : volume)
    if (c == '/') c = '\\';
  std::string_view body = path.substr(volumeLength);
  bool rooted = !body.empty() && isWindowsSeparator(body[0]);
  std::string cleaned = cleanBody(body, rooted, '\\', true);
  // A drive with a relative body that cancels out, such as "C:a\..", keeps just "C:".
  if (cleaned.empty() && volume.empty()) return ".";
  return volume + cleaned;
}

std::string joinWindowsPath(std::string_view first, std::string_view second) {
  if (first.empty()) return second.empty() ? std::string() : cleanWindowsPath(second);
  if (second.empty()) return cleanWindowsPath(first);
  std::string joined(first);
  joined += '\\';
  joined.append(second);
  return cleanWindowsPath(joined);
}

std::string cleanPosixPath(std::string_view path) {
  bool rooted = !path.empty() && path[0] == '/';
  std::string cleaned = cleanBody(path, rooted, '/', false);
  // A relative path whose elements cancel, such as "a/..", cleans to ".".
  return cleaned.empty() ? "." : cleaned;
}

std::string joinPosixPath(std::string_view first, std::string_view second) {
  if (first.empty()) return second.empty() ? std::string() : cleanPosixPath(second);
  if (second.empty()) return cleanPosixPath(first);
  std::string joined(first);
  joined += '/';
  joined.append(second);
  return cleanPosixPath(joined);
}
