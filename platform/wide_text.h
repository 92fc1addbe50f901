// Text between the core's UTF-8 and the UTF-16 of every Windows call, for
// the core's Windows primitives and the Windows host alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-16 for a Windows call; nothing when the text holds NUL, which no
// Windows path, name or text can.
std::optional<std::wstring> toWide(std::string_view text);

// UTF-16 from Windows as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string fromWide(std::wstring_view text);
