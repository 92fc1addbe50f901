// Names of the temporary files a save writes beside the file it replaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "<file>.<process id>-<unique>.tmp": no two running programs share a name,
// and a leftover tells which process made it.
std::string temporaryFileName(std::string_view fileName, std::uint64_t processId,
                              std::uint64_t unique);

// Whether a name in the folder is a temporary file of fileName, and then the
// process that made it; 0 for "<file>.tmp", the one fixed name that earlier
// versions used.
std::optional<std::uint64_t> temporaryFileOwner(std::string_view candidate,
                                                std::string_view fileName);
