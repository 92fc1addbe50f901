/*
 * Builds the program's fixed texts, Chinese first and English after, joined with a slash on one
 * line or set on two lines. They cover headings and questions that take an origin, host or count,
 * the words for each permission kind, and the headings and explanations shown when a page fails to
 * load or crashes.
 */
#include "shell/webkitgtk/texts.h"

#include <cstddef>
#include <iterator>

#include "shell/webkitgtk/permission_rules.h"
#include "shell/webkitgtk/shell_pages.h"

namespace texts {

std::string severalDownloadsBy(const std::string& origin) {
  return origin + " 想要下载多个文件。/ " + origin + " wants to download several files.";
}

std::string downloadFrom(const std::string& origin) { return "来自 / From " + origin; }

std::string savedIn(const std::string& folder) { return "保存在 / Saved in " + folder; }

// Always plural: for 1000 it reads 超过 1000 个匹配 / More than 1000 matches.
std::string moreMatchesThan(unsigned largestCounted) {
  std::string number = std::to_string(largestCounted);
  return "超过 " + number + " 个匹配 / More than " + number + " matches";
}

// Only a count of exactly 1 takes "match"; 0 gives 0 个匹配 / 0 matches.
std::string matchCount(unsigned count) {
  std::string number = std::to_string(count);
  return number + " 个匹配 / " + number + (count == 1 ? " match" : " matches");
}

// Each table entry gives a question's wording in Chinese and English, then a short name in each,
// as in 显示通知 / show notifications and 通知 / Notification; the table is searched straight through.
permissionWords permissionWordsFor(permissionKind kind) {
  struct kindWords {
    permissionKind Kind;
    permissionWords Words;
  };
  // {} stands for the question's detail; with no detail the parenthesis goes.
  static constexpr kindWords known[] = {
      {permissionKind::notifications, {"显示通知", "show notifications", "通知", "Notification"}},
      {permissionKind::geolocation, {"获取你的位置", "know your location", "位置", "Location"}},
      {permissionKind::camera, {"使用你的摄像头", "use your camera", "摄像头", "Camera"}},
      {permissionKind::microphone,
       {"使用你的麦克风", "use your microphone", "麦克风", "Microphone"}},
      {permissionKind::screen, {"共享你的屏幕", "share your screen", "屏幕共享", "Screen sharing"}},
      {permissionKind::clipboardRead,
       {"读取你的剪贴板", "read your clipboard", "剪贴板", "Clipboard"}},
      {permissionKind::deviceInfo,
       {"查看你的摄像头和麦克风列表", "see the list of your cameras and microphones", "设备列表",
        "Device list"}},
      {permissionKind::pointerLock,
       {"锁定并隐藏鼠标指针", "lock and hide your mouse pointer", "鼠标指针", "Mouse pointer"}},
      {permissionKind::mediaKeys,
       {"播放受保护的媒体内容（{}）", "play protected media ({})", "受保护媒体",
        "Protected media"}},
      {permissionKind::websiteData,
       {"让 {} 在此网站上使用它的 Cookie 和网站数据",
        "let {} use its cookies and site data on this site", "网站数据", "Site data"}},
      {permissionKind::mediaPlugins,
       {"安装播放媒体所需的插件（{}）", "install the plugins needed to play media ({})", "媒体插件",
        "Media plugin"}},
      {permissionKind::unknown,
       {"使用一项浏览器功能（{}）", "use a browser feature ({})", "浏览器功能", "Browser feature"}},
  };
  for (const kindWords& each : known) {
    if (each.Kind == kind) return each.Words;
  }
  // A kind not in the table gets the last entry, so unknown must stay last for the fallback to be
  // the generic browser-feature wording.
  return known[std::size(known) - 1].Words;
}

std::string permissionQuestion(const std::string& chinese, const std::string& english) {
  // With the location words this gives 此网站想要获取你的位置。 on one line and This site wants to know your
  // location. on the next.
  return "此网站想要" + chinese + "。\nThis site wants to " + english + ".";
}

std::string permissionTitle(const std::string& chinese, const std::string& english) {
  // For notifications: 通知权限 / Notification permission.
  return chinese + "权限 / " + english + " permission";
}

std::string proxyAsksToSignIn(const std::string& place) {
  // Two lines, like the site's heading; place already holds the host and any port, as in
  // proxy.corp:3128.
  return "代理服务器 " + place + " 要求登录。\nThe proxy " + place + " asks you to sign in.";
}

// origin comes whole from the caller, with its scheme and any port.
std::string siteAsksToSignIn(const std::string& origin) {
  return origin + " 要求登录。\n" + origin + " asks you to sign in.";
}

// Each known failure gets a slash-joined heading and a separate Chinese and English explanation.
// none and other leave the switch for the generic wording after it, as would a value outside the
// enum.
pageWords loadFailureWords(loadFailure failure) {
  switch (failure) {
    case loadFailure::refused:
      return {"无法连接 / Cannot connect", "服务器拒绝了连接，它可能没有运行。",
              "The server refused the connection; it may not be running."};
    case loadFailure::nameNotFound:
      return {"找不到服务器 / Server not found", "找不到这个服务器名称，请检查地址。",
              "The server's name could not be found; check the address."};
    case loadFailure::timedOut:
      return {"连接超时 / Connection timed out", "服务器没有及时响应。",
              "The server did not answer in time."};
    case loadFailure::unreachable:
      return {"无法访问服务器 / Server unreachable", "网络无法到达服务器，请检查网络连接。",
              "The network cannot reach the server; check your connection."};
    case loadFailure::connectionReset:
      return {"连接中断 / Connection interrupted", "服务器在发送页面时断开了连接。",
              "The server broke off the connection while sending the page."};
    case loadFailure::secureConnection:
      return {"安全连接失败 / Secure connection failed", "无法与服务器建立安全连接。",
              "A secure connection to the server could not be made."};
    case loadFailure::plainHttp:
      return {"服务器只用 HTTP / Server uses HTTP only",
              "此地址以 https:// 开头，但服务器以普通 HTTP 应答。",
              "This address starts with https://, but the server answers in plain HTTP."};
    case loadFailure::certificate:
      return {"证书不受信任 / Certificate not trusted",
              "服务器的证书未通过验证，此连接可能不安全。",
              "The server's certificate could not be verified; this connection may not be safe."};
    case loadFailure::none:
    case loadFailure::other:
      break;
  }
  return {"无法打开页面 / Cannot open the page", "页面无法加载。", "The page could not be loaded."};
}

pageWords crashWords(bool memoryLimit) {
  constexpr std::string_view heading = "页面已停止运行 / This page stopped working";
  // The heading is shared; memoryLimit only chooses which explanation follows it.
  if (memoryLimit) {
    return {heading, "网页使用的内存过多，已被停止。",
            "The page used too much memory and was stopped."};
  }
  return {heading, "网页内容意外结束。", "The page's content ended unexpectedly."};
}

}  // namespace texts
