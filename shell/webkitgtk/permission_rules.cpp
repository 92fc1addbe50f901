#include "shell/webkitgtk/permission_rules.h"

#include <algorithm>
#include <cstddef>

#include "base/ascii.h"
#include "base/text.h"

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

}  // namespace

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

std::string notificationBody(std::string_view text, bool serviceReadsMarkup, std::size_t maxBytes) {
  std::string body = plainLines(text, maxBytes);
  return serviceReadsMarkup ? markupEscaped(body) : body;
}

std::string notificationTitle(std::string_view text, bool serviceReadsMarkup) {
  std::string title = plainLine(text);
  return serviceReadsMarkup ? markupEscaped(title) : title;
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
