/*
 * Checks joining and cleaning by Windows and POSIX rules on drive, UNC, relative and
 * doubled-separator paths.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

TEST(paths_test, windows_join_and_clean) {
  struct row {
    std::string first, second, joined;
  };
  // The rows show slashes becoming backslashes, a trailing separator merging with the joining one,
  // ".." stopping at a drive's root but kept at a relative start, and a UNC share kept as its
  // volume.
  const row rows[] = {
      {"C:\\Users\\ann\\AppData\\Roaming", "CorvaneApp",
       "C:\\Users\\ann\\AppData\\Roaming\\CorvaneApp"},
      {"C:/Users/ann//AppData/Roaming/", "CorvaneApp",
       "C:\\Users\\ann\\AppData\\Roaming\\CorvaneApp"},
      {"C:\\a\\.\\b\\..\\c", "d", "C:\\a\\c\\d"},
      {"C:\\..\\..", "x", "C:\\x"},
      {"", "CorvaneApp", "CorvaneApp"},
      {"..\\up", "CorvaneApp", "..\\up\\CorvaneApp"},
      {"\\\\server\\share\\roam", "CorvaneApp", "\\\\server\\share\\roam\\CorvaneApp"},
      {"D:\\data", "CorvaneApp\\config.json", "D:\\data\\CorvaneApp\\config.json"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.first + " + " + r.second);
    EXPECT_EQ(joinWindowsPath(r.first, r.second), r.joined);
  }
  EXPECT_EQ(cleanWindowsPath(""), ".");
  EXPECT_EQ(cleanWindowsPath("C:\\"), "C:\\");
  // Elements that cancel give ".", never an empty string.
  EXPECT_EQ(cleanWindowsPath("a\\.."), ".");
}

TEST(paths_test, posix_join_and_clean) {
  struct row {
    std::string first, second, joined;
  };
  const row rows[] = {
      {"/home/ann/.config", "CorvaneApp", "/home/ann/.config/CorvaneApp"},
      {"/home//ann/./x/../.config/", "CorvaneApp", "/home/ann/.config/CorvaneApp"},
      {"", "CorvaneApp", "CorvaneApp"},
      {"/..", "a", "/a"},
      {"../b", "a", "../b/a"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.first + " + " + r.second);
    EXPECT_EQ(joinPosixPath(r.first, r.second), r.joined);
  }
  EXPECT_EQ(cleanPosixPath("/"), "/");
  EXPECT_EQ(cleanPosixPath(""), ".");
}
