// Every text the Windows window shows the user, Chinese first, then English
// (the texts both hosts word alike are in shell/texts.h). No Win32 header:
// the texts are UTF-8, made UTF-16 where they are handed to Windows.
#pragma once

#include <string>

namespace texts {

// The system menu's way back to the setup page.
inline constexpr const char* changeServerItem = "更改服务器… / Change server…";

// The leave question's buttons.
inline constexpr const char* stayButton = "留下 / Stay";
inline constexpr const char* leaveButton = "离开 / Leave";

// A page that stopped answering, or whose process stopped twice in a minute.
inline constexpr const char* pageNotResponding = "页面没有响应。\nThe page is not responding.";
inline constexpr const char* pageStoppedAgain =
    "页面的进程再次意外退出。\nThe page's process stopped again.";
inline constexpr const char* waitButton = "等待 / Wait";
inline constexpr const char* reloadButton = "重新加载 / Reload";
inline constexpr const char* closeButton = "关闭 / Close";

// The leave question in one box: the question, a blank line, its warning.
std::string leavePageBox();

// Why the window stays empty after the browser kept exiting, with what was
// logged about it at the end.
std::string browserGaveUp(const std::string& logged);

// The missing-runtime message box, with where to download the runtime.
std::string missingRuntime();

}  // namespace texts
