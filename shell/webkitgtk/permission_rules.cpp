#include "shell/webkitgtk/permission_rules.h"

#include <algorithm>
#include <cstddef>

#include "base/ascii.h"
#include "base/utf.h"
#include "shell/webkitgtk/display_text.h"

namespace {

struct kindWording {
  permissionKind Kind;
  const char* Chinese;      // what the site wants, after "此网站想要"
  const char* English;      // after "This site wants to "
  const char* ChineseName;  // what the title calls it
  const char* EnglishName;
};

// {} stands for the question's detail; with no detail the parenthesis goes.
constexpr kindWording wordings[] = {
    {permissionKind::notifications, "显示通知", "show notifications", "通知", "Notification"},
    {permissionKind::geolocation, "获取你的位置", "know your location", "位置", "Location"},
    {permissionKind::camera, "使用你的摄像头", "use your camera", "摄像头", "Camera"},
    {permissionKind::microphone, "使用你的麦克风", "use your microphone", "麦克风", "Microphone"},
    {permissionKind::screen, "共享你的屏幕", "share your screen", "屏幕共享", "Screen sharing"},
    {permissionKind::clipboardRead, "读取你的剪贴板", "read your clipboard", "剪贴板", "Clipboard"},
    {permissionKind::deviceInfo, "查看你的摄像头和麦克风列表",
     "see the list of your cameras and microphones", "设备列表", "Device list"},
    {permissionKind::pointerLock, "锁定并隐藏鼠标指针", "lock and hide your mouse pointer",
     "鼠标指针", "Mouse pointer"},
    {permissionKind::mediaKeys, "播放受保护的媒体内容（{}）", "play protected media ({})",
     "受保护媒体", "Protected media"},
    {permissionKind::websiteData, "让 {} 在此网站上使用它的 Cookie 和网站数据",
     "let {} use its cookies and site data on this site", "网站数据", "Site data"},
    {permissionKind::mediaPlugins, "安装播放媒体所需的插件（{}）",
     "install the plugins needed to play media ({})", "媒体插件", "Media plugin"},
    {permissionKind::unknown, "使用一项浏览器功能（{}）", "use a browser feature ({})",
     "浏览器功能", "Browser feature"},
};

const kindWording& wordingOf(permissionKind kind) {
  for (const auto& wording : wordings) {
    if (wording.Kind == kind) return wording;
  }
  return wordings[std::size(wordings) - 1];
}

// Puts the detail where {} stands; without a detail, drops the placeholder
// with the brackets around it (full-width or ASCII) and the space before.
std::string withDetail(std::string phrase, const std::string& detail) {
  std::size_t at = phrase.find("{}");
  if (at == std::string::npos) return phrase;
  if (!detail.empty()) return phrase.replace(at, 2, detail);
  static const std::string wideOpen = "（", wideClose = "）";
  std::size_t from = at;
  std::size_t to = at + 2;
  if (from >= wideOpen.size() &&
      phrase.compare(from - wideOpen.size(), wideOpen.size(), wideOpen) == 0 &&
      phrase.compare(to, wideClose.size(), wideClose) == 0) {
    from -= wideOpen.size();
    to += wideClose.size();
  } else if (from >= 1 && phrase[from - 1] == '(' && to < phrase.size() && phrase[to] == ')') {
    from -= 1;
    to += 1;
    if (from >= 1 && phrase[from - 1] == ' ') from -= 1;
  }
  return phrase.erase(from, to - from);
}

bool isCameraAndMicrophone(const std::vector<permissionKind>& kinds) {
  return kinds.size() == 2 && std::count(kinds.begin(), kinds.end(), permissionKind::camera) == 1 &&
         std::count(kinds.begin(), kinds.end(), permissionKind::microphone) == 1;
}

bool isSchemeChar(char c, bool first) {
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Characters a host may hold as an address shows it (percent escapes and
// the sub-delimiters included, and any non-ASCII byte of a Unicode name).
bool isHostChar(char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}

bool isIpv6Char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '.';
}

int defaultPortOf(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// The port as digits, without leading zeros; empty when it is the scheme's
// own; nullopt when it is not a port.
std::optional<std::string> portText(std::string_view digits, const std::string& scheme) {
  if (digits.empty()) return std::string();
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 65535) return std::nullopt;
  }
  if (value == defaultPortOf(scheme)) return std::string();
  return std::to_string(value);
}

}  // namespace

std::string originOfUrl(std::string_view url) {
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::string();
  for (std::size_t i = 0; i < colon; ++i) {
    if (!isSchemeChar(url[i], i == 0)) return std::string();
  }
  std::string scheme = asciiLower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "blob") return originOfUrl(rest);
  if (rest.substr(0, 2) != "//") return std::string();
  if (scheme == "file") return "file://";
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::string();
    host = authority.substr(0, close + 1);
    for (char c : host.substr(1, host.size() - 2)) {
      if (!isIpv6Char(c)) return std::string();
    }
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::string();
    if (!after.empty()) port = after.substr(1);
  } else {
    std::size_t portColon = authority.rfind(':');
    host = authority.substr(0, portColon);
    if (portColon != std::string_view::npos) port = authority.substr(portColon + 1);
    for (char c : host) {
      if (!isHostChar(c)) return std::string();
    }
  }
  if (host.empty() || host == "[]") return std::string();
  std::optional<std::string> shownPort = portText(port, scheme);
  if (!shownPort) return std::string();
  std::string origin = scheme + "://" + plainLine(asciiLower(host));
  if (!shownPort->empty()) origin += ":" + *shownPort;
  return origin;
}

std::string originText(const std::string& origin) {
  return origin.empty() ? std::string("此页面 / this page") : origin;
}

std::string questionText(const permissionQuestion& question) {
  std::string detail = plainLine(question.Detail, 120);
  std::string chinese;
  std::string english;
  if (isCameraAndMicrophone(question.Kinds)) {
    chinese = "使用你的摄像头和麦克风";
    english = "use your camera and microphone";
  } else {
    for (permissionKind kind : question.Kinds) {
      const kindWording& wording = wordingOf(kind);
      if (!chinese.empty()) chinese += "并";
      if (!english.empty()) english += " and ";
      chinese += withDetail(wording.Chinese, detail);
      english += withDetail(wording.English, detail);
    }
    if (question.Kinds.empty()) {
      chinese = withDetail(wordingOf(permissionKind::unknown).Chinese, detail);
      english = withDetail(wordingOf(permissionKind::unknown).English, detail);
    }
  }
  return "此网站想要" + chinese + "。\nThis site wants to " + english + ".";
}

std::string dialogTitle(const permissionQuestion& question) {
  std::vector<permissionKind> kinds = question.Kinds;
  if (kinds.empty()) kinds.push_back(permissionKind::unknown);
  std::string chinese;
  std::string english;
  for (permissionKind kind : kinds) {
    const kindWording& wording = wordingOf(kind);
    if (!chinese.empty()) chinese += "和";
    chinese += wording.ChineseName;
    if (english.empty()) {
      english = wording.EnglishName;
    } else {
      english += " and " + asciiLower(wording.EnglishName);
    }
  }
  return chinese + "权限 / " + english + " permission";
}

permissionKind kindOfPermissionName(std::string_view name) {
  struct named {
    std::string_view Name;
    permissionKind Kind;
  };
  static constexpr named names[] = {
      {"notifications", permissionKind::notifications},
      {"push", permissionKind::notifications},
      {"geolocation", permissionKind::geolocation},
      {"camera", permissionKind::camera},
      {"microphone", permissionKind::microphone},
      {"display-capture", permissionKind::screen},
      {"clipboard-read", permissionKind::clipboardRead},
  };
  for (const auto& entry : names) {
    if (entry.Name == name) return entry.Kind;
  }
  return permissionKind::unknown;
}

std::optional<bool> permissionMemory::answerFor(const std::string& origin,
                                                const permissionQuestion& question) const {
  if (origin.empty() || question.Kinds.empty()) return std::nullopt;
  bool allAllowed = true;
  for (permissionKind kind : question.Kinds) {
    auto found = Answers.find({origin, kind, question.Detail});
    if (found == Answers.end()) {
      allAllowed = false;
    } else if (!found->second) {
      return false;
    }
  }
  if (allAllowed) return true;
  return std::nullopt;
}

void permissionMemory::remember(const std::string& origin, const permissionQuestion& question,
                                bool allowed) {
  if (origin.empty()) return;
  for (permissionKind kind : question.Kinds) {
    Answers[{origin, kind, question.Detail}] = allowed;
  }
}

std::vector<std::string> permissionMemory::originsAnswered(permissionKind kind,
                                                           bool allowed) const {
  std::vector<std::string> origins;
  for (const auto& [key, answer] : Answers) {
    if (std::get<1>(key) == kind && std::get<2>(key).empty() && answer == allowed) {
      origins.push_back(std::get<0>(key));
    }
  }
  return origins;
}

bool pendingQuestions::join(const std::string& origin, const permissionQuestion& question,
                            unsigned long request) {
  auto& waiters = Waiting[{origin, question.Kinds, question.Detail}];
  waiters.push_back(request);
  return waiters.size() > 1;
}

std::vector<unsigned long> pendingQuestions::finish(const std::string& origin,
                                                    const permissionQuestion& question) {
  auto found = Waiting.find({origin, question.Kinds, question.Detail});
  if (found == Waiting.end()) return {};
  std::vector<unsigned long> waiters = std::move(found->second);
  Waiting.erase(found);
  return waiters;
}
