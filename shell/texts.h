// The texts both hosts show the user, Chinese first, then English: the
// shared start-up's, and those the two windows word alike. Each host's own
// texts are in its texts.h; no platform header here.
#pragma once

namespace texts {

// Where the user asked for the setup page while the server is locked.
inline constexpr const char* lockedServer =
    "服务器地址由管理员设置，无法更改。\n"
    "\n"
    "The server address is set by your administrator and cannot be changed.";

// The question before a page with unsaved work is left, and what it warns of.
inline constexpr const char* leavePageQuestion = "离开此页？/ Leave this page?";
inline constexpr const char* leavePageWarning =
    "你所做的更改可能不会保存。\nChanges you made may not be saved.";

}  // namespace texts
