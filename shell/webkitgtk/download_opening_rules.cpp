/*
 * Sorts a saved download into a family of fileKind twice, once by its name's extension and once by
 * its leading bytes, and then combines the two into an openingVerdict. If either side sees a
 * program, the verdict is program. Otherwise two known families that differ make a mismatch, and a
 * side that is unknown lets the file be opened. All checks are pure work on std::string_view, with
 * no file or display, and whyNotOpened turns a verdict into the notice's text.
 */
#include "shell/webkitgtk/download_opening_rules.h"

#include <array>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "shell/webkitgtk/texts.h"

namespace {

// The families a file's type is told apart by. Formats a program of one
// family reads alike stay one family (images; the archives office formats
// are made of), so a misnamed photo is no mismatch.
enum class fileKind { unknown, program, pdf, image, zip, compoundFile, gzip, sevenZip, rar, text };

// Windows programs, installers, scripts and shortcuts; Linux and macOS
// programs, packages, scripts and launchers; Java and Android archives.
constexpr std::array programExtensions = {
    "exe",      "com",  "scr",        "pif",  "cpl",        "msi",        "msp",
    "mst",      "msix", "msixbundle", "appx", "appxbundle", "appref-ms",  "application",
    "bat",      "cmd",  "ps1",        "psm1", "psd1",       "ps1xml",     "psc1",
    "vb",       "vbs",  "vbe",        "js",   "jse",        "mjs",        "wsf",
    "wsh",      "wsc",  "ws",         "hta",  "lnk",        "url",        "scf",
    "reg",      "inf",  "chm",        "hlp",  "gadget",     "msc",        "dll",
    "ocx",      "sys",  "drv",        "jar",  "jnlp",       "apk",        "sh",
    "bash",     "zsh",  "csh",        "ksh",  "fish",       "run",        "desktop",
    "appimage", "deb",  "rpm",        "snap", "flatpak",    "flatpakref", "flatpakrepo",
    "py",       "pyw",  "pyc",        "pl",   "rb",         "php",        "lua",
    "command",  "tool", "app",        "pkg",  "mpkg",       "dmg",        "elf",
    "so",       "ko",   "xpi",        "crx",  "kdeinstall",
};

struct namedKind {
  const char* Extension;
  fileKind Kind;
};

// Extensions are compared lowercased. This table is searched only after programExtensions, so a
// program extension always wins.
constexpr namedKind kindsOfExtensions[] = {
    {"pdf", fileKind::pdf},          {"png", fileKind::image},
    {"jpg", fileKind::image},        {"jpeg", fileKind::image},
    {"jpe", fileKind::image},        {"gif", fileKind::image},
    {"webp", fileKind::image},       {"zip", fileKind::zip},
    {"docx", fileKind::zip},         {"xlsx", fileKind::zip},
    {"pptx", fileKind::zip},         {"odt", fileKind::zip},
    {"ods", fileKind::zip},          {"odp", fileKind::zip},
    {"epub", fileKind::zip},         {"doc", fileKind::compoundFile},
    {"xls", fileKind::compoundFile}, {"ppt", fileKind::compoundFile},
    {"msg", fileKind::compoundFile}, {"gz", fileKind::gzip},
    {"tgz", fileKind::gzip},         {"7z", fileKind::sevenZip},
    {"rar", fileKind::rar},          {"txt", fileKind::text},
    {"csv", fileKind::text},         {"tsv", fileKind::text},
    {"log", fileKind::text},         {"md", fileKind::text},
    {"json", fileKind::text},        {"xml", fileKind::text},
};

// Takes the text after the last dot and lowercases it. "invoice.pdf.vbs" gives "vbs" and
// "setup.EXE" gives "exe". "statement" and "file." both give an empty extension.
std::string extensionOf(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return asciiLower(name.substr(dot + 1));
}

// Uses a linear search of both tables. An empty or unlisted extension gives unknown, which never
// counts as a mismatch.
fileKind kindOfName(std::string_view name) {
  std::string extension = extensionOf(name);
  if (extension.empty()) return fileKind::unknown;
  for (const char* program : programExtensions) {
    if (extension == program) return fileKind::program;
  }
  for (const namedKind& named : kindsOfExtensions) {
    if (extension == named.Extension) return named.Kind;
  }
  return fileKind::unknown;
}

// substr clamps at the end, so bytes shorter than the signature never match, and empty bytes match
// only an empty signature.
bool startsWith(std::string_view bytes, std::string_view signature) {
  return bytes.substr(0, signature.size()) == signature;
}

// A desktop entry may open with blank lines and comments before its group.
bool isDesktopEntry(std::string_view bytes) {
  // The three bytes matched at the start are dropped before the lines are read.
  if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Skips lines that hold only spaces, tabs or '\r', and lines whose first other character is '#';
  // the first remaining line decides. For example, "# a comment\n\n[Desktop Entry]" passes two
  // lines and returns true, while a header after any other line is not found. Empty input, or
  // input with only skipped lines, gives false.
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start != std::string_view::npos && line[start] != '#') {
      return startsWith(line.substr(start), "[Desktop Entry]");
    }
    if (end == std::string_view::npos) return false;
    bytes.remove_prefix(end + 1);
  }
  return false;
}

// Checks a fixed list of leading signatures, and then a desktop entry header, which may come after
// blank and comment lines.
bool isProgramContent(std::string_view bytes) {
  using namespace std::string_view_literals;
  constexpr std::array signatures = {
      "MZ"sv,  // Windows programs and libraries
      "\x7F"
      "ELF"sv,  // Linux programs, AppImages
      "#!"sv,   // scripts
      "\xFE\xED\xFA\xCE"sv,
      "\xFE\xED\xFA\xCF"sv,
      "\xCE\xFA\xED\xFE"sv,
      "\xCF\xFA\xED\xFE"sv,
      "\xCA\xFE\xBA\xBE"sv,       // macOS programs, Java classes
      "L\0\0\0\x01\x14\x02\0"sv,  // Windows shortcuts
      "dex\n"sv,                  // Android code
  };
  for (std::string_view signature : signatures) {
    if (startsWith(bytes, signature)) return true;
  }
  return isDesktopEntry(bytes);
}

fileKind kindOfContent(std::string_view bytes) {
  using namespace std::string_view_literals;
  // The program check runs first, so program content wins over every family in the table below.
  if (isProgramContent(bytes)) return fileKind::program;
  constexpr std::array<std::pair<std::string_view, fileKind>, 10> signatures = {{
      {"%PDF-"sv, fileKind::pdf},
      {"\x89PNG\r\n\x1A\n"sv, fileKind::image},
      {"\xFF\xD8\xFF"sv, fileKind::image},
      {"GIF87a"sv, fileKind::image},
      {"GIF89a"sv, fileKind::image},
      {"PK\x03\x04"sv, fileKind::zip},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, fileKind::compoundFile},
      {"\x1F\x8B"sv, fileKind::gzip},
      {"7z\xBC\xAF\x27\x1C"sv, fileKind::sevenZip},
      {"Rar!\x1A\x07"sv, fileKind::rar},
  }};
  for (const auto& [signature, kind] : signatures) {
    if (startsWith(bytes, signature)) return kind;
  }
  // This family is recognised by two separate marks: four bytes at the start and four more at
  // offset 8.
  if (startsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return fileKind::image;
  return fileKind::unknown;
}

}  // namespace

openingVerdict verdictForOpening(std::string_view savedName, std::string_view firstBytes) {
  fileKind byName = kindOfName(savedName);
  // Content is cut to sniffedLength, so a longer input is judged like its first 4096 bytes. An
  // empty input gives unknown.
  fileKind byContent = kindOfContent(firstBytes.substr(0, sniffedLength));
  // Traced cases: "notes.txt" with bytes starting "#!" gives program by content. "update.msi"
  // gives program by name, whatever its bytes.
  if (byName == fileKind::program || byContent == fileKind::program) {
    return openingVerdict::program;
  }
  // A text has no signature: any known one in a text file is a mismatch.
  if (byName != fileKind::unknown && byContent != fileKind::unknown && byName != byContent) {
    return openingVerdict::mismatch;
  }
  return openingVerdict::mayOpen;
}

std::string_view whyNotOpened(openingVerdict verdict) {
  switch (verdict) {
    case openingVerdict::mayOpen:
      return {};
    case openingVerdict::program:
      return texts::programNotOpened;
    case openingVerdict::mismatch:
      return texts::mismatchNotOpened;
  }
  // This return is reached only for a value outside the three named verdicts.
  return {};
}
