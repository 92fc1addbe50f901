// Joining and cleaning paths by Windows rules and by POSIX rules. Both are
// plain text functions, so either can be used and tested on any system.
#pragma once

#include <string>
#include <string_view>

// Clean form by Windows rules: forward slashes become backslashes, runs of
// separators are merged, "." and ".." elements are resolved, no trailing
// separator (but for a root), and "." for a path that cleans to nothing.
std::string cleanWindowsPath(std::string_view path);

// Joins two elements with a backslash and cleans the result; an empty
// element is skipped (so joining "" and "a" gives "a").
std::string joinWindowsPath(std::string_view first, std::string_view second);

std::string cleanPosixPath(std::string_view path);
std::string joinPosixPath(std::string_view first, std::string_view second);
