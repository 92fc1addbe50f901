// The operating-system primitives the core relies on. Declared here, free of
// platform headers; implemented once per system (platform/posix_primitives.cpp
// for POSIX, platform/windows_primitives.cpp for Windows). Paths are UTF-8.
#pragma once

#include <cstddef>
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

// Replaces the file with the bytes so that it holds either its old or its
// new bytes whenever a process stops, whatever other programs save at the
// same time: the bytes go to a temporary file of a name of its own
// (base/temporary_names.h), created exclusively beside the file, flushed to
// disk, then moved over the file in one step. A symbolic link is followed
// and its target replaced. The new file keeps the old one's permission bits
// (on Windows its attributes). Leftover temporary files of processes that
// no longer run are removed. Where no temporary file may be created in the
// folder but the file itself is writable, the file is written in place. A
// read-only file is left alone. False when nothing was written.
bool replaceFileDurably(const std::string& path, std::string_view bytes);

// A domain name (UTF-8) in its ASCII form by UTS #46 ToASCII with
// non-transitional processing, the way browsers convert host names: mapped
// (case folded, full-width forms and ideographic full stops to ASCII),
// labels with non-ASCII characters in their xn-- form, checked for the
// bidirectional and joiner rules, but neither STD3 rules, DNS lengths nor
// hyphen positions enforced. False when the name cannot be converted
// (a disallowed character, a bad xn-- label, a failed check).
std::pair<std::string, bool> domainToAscii(std::string_view unicodeDomain);

// Fills the bytes from the system's cryptographic random source. False when
// the source could not give them all.
bool fillRandomBytes(unsigned char* bytes, std::size_t count);
