// The operating-system primitives the core relies on. Declared here, free of
// platform headers; implemented once per host (shell/webkitgtk/platform.cpp
// for POSIX, shell/webview2/platform.cpp for Windows). Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <utility>

// True where paths follow Windows rules (the Windows build).
bool usesWindowsPaths();

// The variable's value as UTF-8; a variable that is not set gives "".
std::string environmentVariable(const char* name);

// Creates the folder and its missing parents (permission bits 755 where the
// system has them). False when the folder does not exist afterwards.
bool makeFolders(const std::string& path);

// The whole file; the flag is false when it cannot be read.
std::pair<std::string, bool> readWholeFile(const std::string& path);

// Writes the bytes to tempPath, flushes them to disk, then replaces path with
// it in one atomic step, so that path holds either its old or its new bytes
// whenever the process stops. A read-only path is left alone. False, with the
// temporary file removed, when anything fails.
bool replaceFileDurably(const std::string& path, const std::string& tempPath,
                        std::string_view bytes);

// A domain name (UTF-8) in its ASCII form by UTS #46 ToASCII with
// non-transitional processing, the way browsers convert host names: mapped
// (case folded, full-width forms and ideographic full stops to ASCII),
// labels with non-ASCII characters in their xn-- form, checked for the
// bidirectional and joiner rules, but neither STD3 rules, DNS lengths nor
// hyphen positions enforced. False when the name cannot be converted
// (a disallowed character, a bad xn-- label, a failed check).
std::pair<std::string, bool> domainToAscii(std::string_view unicodeDomain);
