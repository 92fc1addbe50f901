/*
 * Builds the text of permission dialogs and notifications, and keeps the answers and the waiting
 * requests of one run. questionText and dialogTitle take each kind's wording from texts, fill its
 * detail and join the kinds, Chinese and English apart; camera with microphone reads as one phrase
 * in the question. permissionMemory stores one answer per origin, kind and detail, and
 * pendingQuestions groups requests by origin, the kinds in their order, and detail, so join and
 * finish bracket one dialog. notificationBody and notificationTitle clean page text first and
 * escape it only for a service that reads markup.
 */
#include "shell/webkitgtk/permission_rules.h"

#include <algorithm>
#include <cstddef>

#include "base/ascii.h"
#include "base/text.h"
#include "shell/webkitgtk/texts.h"

namespace {

// Puts the detail where {} stands; without a detail, drops the placeholder
// with the brackets around it (full-width or ASCII) and the space before.
std::string withDetail(std::string phrase, const std::string& detail) {
  // Without "{}" the phrase is kept whole. With an empty detail, "media ({})" becomes "media": the
  // ASCII brackets and the space before them go; around the full-width brackets no space is
  // removed.
  std::size_t at = phrase.find("{}");
  if (at == std::string::npos) return phrase;
  if (!detail.empty()) return phrase.replace(at, 2, detail);
  // The full-width brackets are several bytes in UTF-8, so their sizes, not 1, move the cut.
  static const std::string wideOpen = "（", wideClose = "）";
  std::size_t from = at;
  std::size_t to = at + 2;
  // The size check keeps from - size from going below zero; to never passes the end, as "{}" was
  // found.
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

// Exactly the two kinds, in either order; {camera, camera} fails, as each count must be 1.
bool isCameraAndMicrophone(const std::vector<permissionKind>& kinds) {
  return kinds.size() == 2 && std::count(kinds.begin(), kinds.end(), permissionKind::camera) == 1 &&
         std::count(kinds.begin(), kinds.end(), permissionKind::microphone) == 1;
}

}  // namespace

std::string originText(const std::string& origin) {
  return origin.empty() ? std::string(texts::thisPage) : origin;
}

std::string questionText(const permissionQuestion& question) {
  // The detail is one line through plainLine with 120 as its limit, so a newline in what the page
  // named becomes part of that line.
  std::string detail = plainLine(question.Detail, 120);
  std::string chinese;
  std::string english;
  if (isCameraAndMicrophone(question.Kinds)) {
    chinese = texts::cameraAndMicrophoneChinese;
    english = texts::cameraAndMicrophoneEnglish;
  } else {
    for (permissionKind kind : question.Kinds) {
      texts::permissionWords wording = texts::permissionWordsFor(kind);
      // The joiner goes before every phrase but the first.
      if (!chinese.empty()) chinese += texts::wantsJoinerChinese;
      if (!english.empty()) english += texts::joinerEnglish;
      chinese += withDetail(wording.Chinese, detail);
      english += withDetail(wording.English, detail);
    }
    // With no kinds the loop added nothing, so the question reads as the unknown kind.
    if (question.Kinds.empty()) {
      chinese = withDetail(texts::permissionWordsFor(permissionKind::unknown).Chinese, detail);
      english = withDetail(texts::permissionWordsFor(permissionKind::unknown).English, detail);
    }
  }
  return texts::permissionQuestion(chinese, english);
}

std::string dialogTitle(const permissionQuestion& question) {
  std::vector<permissionKind> kinds = question.Kinds;
  // No kinds: titled as the unknown kind; the detail never appears in a title.
  if (kinds.empty()) kinds.push_back(permissionKind::unknown);
  std::string chinese;
  std::string english;
  for (permissionKind kind : kinds) {
    texts::permissionWords wording = texts::permissionWordsFor(kind);
    if (!chinese.empty()) chinese += texts::namesJoinerChinese;
    chinese += wording.ChineseName;
    if (english.empty()) {
      english = wording.EnglishName;
    } else {
      // Later names are lower-cased: "Camera" then "microphone" gives "Camera and microphone".
      english += texts::joinerEnglish + asciiLower(wording.EnglishName);
    }
  }
  return texts::permissionTitle(chinese, english);
}

// Cut to maxBytes before escaping, so no escape is halved; the escaped result can be longer than
// maxBytes, as "<" becomes "&lt;".
std::string notificationBody(std::string_view text, bool serviceReadsMarkup, std::size_t maxBytes) {
  std::string body = plainLines(text, maxBytes);
  return serviceReadsMarkup ? markupEscaped(body) : body;
}

std::string notificationTitle(std::string_view text, bool serviceReadsMarkup) {
  std::string title = plainLine(text);
  return serviceReadsMarkup ? markupEscaped(title) : title;
}

// Exact, case-sensitive match: "Geolocation" is unknown.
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
  // An empty origin or no kinds is never answered from memory.
  if (origin.empty() || question.Kinds.empty()) return std::nullopt;
  bool allAllowed = true;
  for (permissionKind kind : question.Kinds) {
    auto found = Answers.find({origin, kind, question.Detail});
    if (found == Answers.end()) {
      allAllowed = false;
    } else if (!found->second) {
      // One refusal refuses the whole question even when other kinds were never answered.
      return false;
    }
  }
  if (allAllowed) return true;
  // Some kinds allowed and some unanswered: asked again.
  return std::nullopt;
}

void permissionMemory::remember(const std::string& origin, const permissionQuestion& question,
                                bool allowed) {
  if (origin.empty()) return;
  // Each kind is stored on its own, so allowing {camera, microphone} also answers a later question
  // for camera alone; a second answer overwrites the first.
  for (permissionKind kind : question.Kinds) {
    Answers[{origin, kind, question.Detail}] = allowed;
  }
}

std::vector<std::string> permissionMemory::originsAnswered(permissionKind kind,
                                                           bool allowed) const {
  std::vector<std::string> origins;
  for (const auto& [key, answer] : Answers) {
    // Only answers without a detail count; the map's order gives the origins sorted, each once.
    if (std::get<1>(key) == kind && std::get<2>(key).empty() && answer == allowed) {
      origins.push_back(std::get<0>(key));
    }
  }
  return origins;
}

bool pendingQuestions::join(const std::string& origin, const permissionQuestion& question,
                            unsigned long request) {
  // operator[] makes the entry on the first request for a question.
  auto& waiters = Waiting[{origin, question.Kinds, question.Detail}];
  waiters.push_back(request);
  // True when others were already waiting, so a dialog is up.
  return waiters.size() > 1;
}

std::vector<unsigned long> pendingQuestions::finish(const std::string& origin,
                                                    const permissionQuestion& question) {
  auto found = Waiting.find({origin, question.Kinds, question.Detail});
  // A question not pending gives no requests.
  if (found == Waiting.end()) return {};
  std::vector<unsigned long> waiters = std::move(found->second);
  Waiting.erase(found);
  return waiters;
}
