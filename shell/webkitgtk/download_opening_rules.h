// Whether a saved download may be opened from its notice: plain rules on its
// name and its first bytes, so they are tested without a display or a file.
//
// Opening hands the file to whatever program the desktop picks for it, by
// its name or by its content. A program, a script or a launcher would run;
// a file whose content is of another type than its name says is one a page
// wants read as something it is not. Neither is opened from the notice;
// the folder still is, where the user sees the file for what it is.
#pragma once

#include <cstddef>
#include <string_view>

// How much of the saved file's start the content rules look at.
inline constexpr std::size_t sniffedLength = 4096;

enum class openingVerdict {
  mayOpen,
  program,   // a program, an installer, a script or a launcher, by name or content
  mismatch,  // the content is of one type, the name says another
};

openingVerdict verdictForOpening(std::string_view savedName, std::string_view firstBytes);

// What the notice says instead of offering Open; empty for mayOpen.
std::string_view whyNotOpened(openingVerdict verdict);
