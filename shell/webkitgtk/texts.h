// Every text the Linux window shows the user, Chinese first, then English:
// dialogs, buttons, notices, titles, tooltips and the shell's pages' words
// (the texts both hosts word alike are in shell/texts.h). A "_" marks the
// letter of a button's mnemonic. No GTK header: the rules tested without a
// display word their texts from here too.
#pragma once

#include <string>
#include <string_view>

enum class loadFailure;
enum class permissionKind;

namespace texts {

// Buttons more than one dialog has.
inline constexpr const char* cancelButton = "取消 / _Cancel";
inline constexpr const char* stayButton = "留下 / _Stay";
inline constexpr const char* openButton = "打开 / Open";  // a notice's, a notification's

// Command line.
inline constexpr const char* usage = "用法 / Usage: corvane [--change-server]";

// Start-up without the web content sandbox.
inline constexpr const char* sandboxMissing =
    "无法启动网页内容沙箱，Corvane 不会在没有沙箱的情况下显示网页。\n"
    "请安装 bubblewrap 和 xdg-dbus-proxy 后再打开。\n"
    "\n"
    "The web content sandbox cannot be started, and Corvane does not show web pages without it.\n"
    "Install bubblewrap and xdg-dbus-proxy, then open Corvane again.";

// Leaving a page (its question and warning are in shell/texts.h).
inline constexpr const char* leaveButton = "离开 / _Leave";

// Closing while downloads run.
inline constexpr const char* downloadsRunningTitle = "下载仍在进行 / Downloads are in progress";
inline constexpr const char* downloadsRunningWarning =
    "退出将取消尚未完成的下载。\nLeaving cancels the downloads that have not finished.";
inline constexpr const char* cancelDownloadsAndLeaveButton =
    "取消下载并退出 / _Cancel the downloads and leave";

// A page that starts several downloads.
inline constexpr const char* allowDownloadsButton = "允许 / Allow";
inline constexpr const char* blockDownloadsButton = "阻止 / Block";
inline constexpr const char* severalDownloadsByThisPage =
    "此页面想要下载多个文件。/ This page wants to download several files.";
std::string severalDownloadsBy(const std::string& origin);

// The download notice.
inline constexpr const char* downloadingTitle = "正在下载 / Downloading";
inline constexpr const char* downloadedTitle = "已下载 / Downloaded";
inline constexpr const char* downloadFailedTitle = "下载失败 / Download failed";
inline constexpr const char* downloadProgress = "下载进度 / Download progress";
inline constexpr const char* openFolderButton = "打开文件夹 / Open folder";
inline constexpr const char* cancelDownloadTip = "取消下载 / Cancel the download";
inline constexpr const char* closeNoticeTip = "关闭 / Close";
std::string downloadFrom(const std::string& origin);
std::string savedIn(const std::string& folder);
inline constexpr const char* fileGone = "文件已被移动或删除。/ The file was moved or deleted.";
inline constexpr const char* noProgramForFile =
    "没有可打开此类文件的程序。/ No program opens this kind of file.";
inline constexpr const char* fileCannotOpen = "无法打开此文件。/ The file cannot be opened.";
inline constexpr const char* folderGone = "下载文件夹已不存在。/ The download folder is gone.";
inline constexpr const char* noProgramForFolders =
    "没有可打开文件夹的程序。/ No program opens folders.";
inline constexpr const char* folderCannotOpen =
    "无法打开下载文件夹。/ The download folder cannot be opened.";
inline constexpr const char* programNotOpened =
    "这是程序或启动器，不从这里打开。/ This file is a program or a launcher: it is not "
    "opened from here.";
inline constexpr const char* mismatchNotOpened =
    "文件内容与其名称所示的类型不符，不从这里打开。/ The file's content is not of the "
    "type its name says: it is not opened from here.";

// Why a download failed.
inline constexpr const char* diskFull = "磁盘已满 / The disk is full";
inline constexpr const char* folderNotWritable =
    "下载文件夹不可写 / The download folder is not writable";
inline constexpr const char* fileCannotSave = "无法保存文件 / The file cannot be saved";
inline constexpr const char* downloadCancelled = "已取消 / Cancelled";
inline constexpr const char* networkError = "网络错误 / Network error";

// The file chooser.
inline constexpr const char* chooseFiles = "选择文件 / Choose files";
inline constexpr const char* chooseAFile = "选择文件 / Choose a file";
inline constexpr const char* openFileButton = "打开 / _Open";
inline constexpr const char* allFiles = "所有文件 / All files";

// The find bar.
inline constexpr const char* findInPage = "在页面中查找 / Find in page";
inline constexpr const char* previousMatch = "上一个 / Previous";
inline constexpr const char* nextMatch = "下一个 / Next";
inline constexpr const char* closeFindBar = "关闭查找栏 / Close the find bar";
inline constexpr const char* noMatches = "无匹配 / No matches";
std::string moreMatchesThan(unsigned largestCounted);
std::string matchCount(unsigned count);

// The print dialog.
inline constexpr const char* printTitle = "打印 / Print";

// A page's permission question.
inline constexpr const char* denyButton = "拒绝 / _Deny";
inline constexpr const char* allowButton = "允许 / _Allow";
inline constexpr const char* thisPage = "此页面 / this page";
// How one kind is asked for and named; "{}" stands for the question's detail.
struct permissionWords {
  const char* Chinese;      // what the site wants, after "此网站想要"
  const char* English;      // after "This site wants to "
  const char* ChineseName;  // what the title calls it
  const char* EnglishName;
};
permissionWords permissionWordsFor(permissionKind kind);
inline constexpr const char* cameraAndMicrophoneChinese = "使用你的摄像头和麦克风";
inline constexpr const char* cameraAndMicrophoneEnglish = "use your camera and microphone";
inline constexpr const char* wantsJoinerChinese = "并";  // between the things a site wants
inline constexpr const char* namesJoinerChinese = "和";  // between the kinds a title names
inline constexpr const char* joinerEnglish = " and ";
std::string permissionQuestion(const std::string& chinese, const std::string& english);
std::string permissionTitle(const std::string& chinese, const std::string& english);

// The sign-in dialog.
inline constexpr const char* signInTitle = "登录 / Sign in";
inline constexpr const char* signInButton = "登录 / _Sign in";
inline constexpr const char* userNameField = "用户名 / _User name";
inline constexpr const char* passwordField = "密码 / _Password";
inline constexpr const char* anotherSiteAsks =
    "页面中的另一个网站要求登录，不是你的服务器。\nAnother site inside this page asks, not "
    "your server.";
inline constexpr const char* connectionNotPrivate =
    "与此网站的连接不是私密连接。\nYour connection to this site is not private.";
inline constexpr const char* signInNotAccepted =
    "用户名或密码不正确，请重试。\nThe user name or password was not accepted. "
    "Try again.";
std::string proxyAsksToSignIn(const std::string& place);
std::string siteAsksToSignIn(const std::string& origin);

// The shell's pages: a heading "中文 / English" and an explanation in two lines.
struct pageWords {
  std::string_view Heading;
  std::string_view Chinese;
  std::string_view English;
};
pageWords loadFailureWords(loadFailure failure);
pageWords crashWords(bool memoryLimit);
// Each problem of a refused certificate, by its bit of GTlsCertificateFlags.
struct certificateProblemWords {
  unsigned Flag;
  const char* Text;
};
inline constexpr certificateProblemWords certificateProblemTexts[] = {
    {1u << 0,
     "证书的签发者不受信任（例如自签名证书） / The certificate's issuer is not trusted "
     "(for example, a self-signed certificate)"},
    {1u << 1, "证书不属于这个地址的主机 / The certificate does not belong to this address's host"},
    {1u << 2, "证书尚未生效 / The certificate is not valid yet"},
    {1u << 3, "证书已过期 / The certificate has expired"},
    {1u << 4, "证书已被吊销 / The certificate has been revoked"},
    {1u << 5, "证书使用了不安全的算法 / The certificate uses an insecure algorithm"},
};
inline constexpr const char* otherCertificateProblem =
    "检查证书时出现了其他错误 / Another error came up while checking the certificate";

}  // namespace texts
