/*
 * Builds the message texts that need joining at run time: the leave question with its warning, the
 * give-up notice with what was logged, and the runtime download notice.
 */
#include "shell/webview2/texts.h"

#include "shell/texts.h"

namespace texts {

std::string leavePageBox() { return std::string(leavePageQuestion) + "\n\n" + leavePageWarning; }

std::string browserGaveUp(const std::string& logged) {
  // The logged text follows a blank line, unchanged.
  return "浏览器组件反复意外退出，Corvane 不再重新启动它。请关闭窗口后重新打开。\n"
         "The browser keeps exiting unexpectedly, so Corvane no longer restarts it. "
         "Close the window and open it again.\n\n" +
         logged;
}

std::string missingRuntime() {
  return std::string("需要 Microsoft Edge WebView2 运行时。\n") + "请从 " +
         CORVANE_WEBVIEW2_DOWNLOAD_URL + " 下载安装后再打开。\n" + "\n" +
         "Microsoft Edge WebView2 Runtime is required.";
}

}  // namespace texts
