/*
 * Turns a suggested name into one file name: each UTF-8 sequence is mapped, the result is trimmed
 * and loses its leading dots, and numberedName fits it to longestFileName. numberedName puts "
 * (n)" before the extension that nameExtension finds. Also builds the temporary folder template
 * and reads the type of a Content-Disposition header.
 */
#include "shell/webkitgtk/download_names.h"

#include "base/ascii.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/utf.h"

namespace {

constexpr const char* fallbackName = "download";

// Longest tail still taken for an extension; past it, a dot is just text.
constexpr std::size_t longestExtension = 16;

// Tabs and line breaks read as spaces; other controls are no text at all.
bool isSpacingControl(char32_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x85; }

bool endsWithTar(std::string_view stem) {
  // The stem must be longer than 4 bytes, so a stem that is only ".tar" does not count. In
  // "tar.gz" the stem is "tar" and the extension is ".gz".
  return stem.size() > 4 && equalsIgnoringAsciiCase(stem.substr(stem.size() - 4), ".tar");
}

}  // namespace

std::string_view nameExtension(std::string_view safeName) {
  std::size_t dot = safeName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view extension = safeName.substr(dot);
  // A tail over 16 bytes, or one with a space as in "v1.2 final", is plain text.
  if (extension.size() > longestExtension || extension.find(' ') != std::string_view::npos) {
    return {};
  }
  std::string_view stem = safeName.substr(0, dot);
  if (endsWithTar(stem)) return safeName.substr(dot - 4);
  return extension;
}

std::string numberedName(std::string_view safeName, unsigned number) {
  std::string_view extension = nameExtension(safeName);
  std::string_view stem = safeName.substr(0, safeName.size() - extension.size());
  std::string suffix = number == 0 ? std::string() : " (" + std::to_string(number) + ")";
  // The budget is 255 minus the suffix and the extension. For 251 a's plus ".pdf" with number 12,
  // 255 - 5 - 4 leaves 246. The extension is at most 20 bytes and the suffix at most 13, so this
  // never underflows.
  std::string_view kept = cutAtCharacter(stem, longestFileName - suffix.size() - extension.size());
  std::string name(kept);
  name += suffix;
  name += extension;
  return name;
}

std::string safeDownloadName(std::string_view suggested) {
  std::string mapped;
  for (std::size_t i = 0; i < suggested.size();) {
    std::size_t length = utf8SequenceLength(suggested, i);
    // An invalid byte becomes one underscore, and decoding resumes at the next byte.
    if (length == 0) {
      mapped += '_';
      ++i;
      continue;
    }
    char32_t c = utf8CodePoint(suggested, i, length);
    // Checked before the control test, so tabs and line breaks become spaces rather than
    // underscores.
    if (isSpacingControl(c)) {
      mapped += ' ';
    } else if (c == '/' || c == '\\' || isControlCharacter(c)) {
      mapped += '_';
    } else if (!isBidirectionalControl(c) && !isInvisibleCharacter(c)) {
      mapped.append(suggested.substr(i, length));
    }
    i += length;
  }
  std::string_view name = trimWhiteSpace(mapped);
  // A leading dot hides the file; "." and ".." name no file at all.
  while (!name.empty() && name.front() == '.') name = trimWhiteSpace(name.substr(1));
  if (name.empty()) return fallbackName;
  return numberedName(name, 0);
}

std::string temporaryFolderTemplate(std::string_view downloadFolder) {
  return joinPosixPath(downloadFolder, ".corvane-download-XXXXXX");
}

bool isAttachmentDisposition(std::string_view header) {
  std::size_t start = header.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  std::size_t end = header.find_first_of(" \t;", start);
  std::string_view type = header.substr(start, end == std::string_view::npos ? end : end - start);
  return equalsIgnoringAsciiCase(type, "attachment");
}
