/*
 * Keeps three records per origin: which origins started since the last user input, which tickets
 * wait on a question, and what the user answered for the run. admit checks them in a fixed order
 * with the click rule first, so an allowed origin still needs a click in a foreign frame. answer
 * and forgetQuestion both return and drop the held tickets; only answer records a choice.
 */
#include "shell/webkitgtk/download_gate_rules.h"

#include "base/url.h"
#include "shell/webkitgtk/texts.h"

std::string downloadInitiator(std::string_view referer, std::string_view downloadAddress) {
  std::string origin = browserOrigin(referer);
  if (!origin.empty()) return origin;
  return browserOrigin(downloadAddress);
}

downloadVerdict downloadGate::admit(const std::string& origin, bool fromServer, bool clicked,
                                    const std::string& ticket) {
  if (!fromServer && !clicked) return downloadVerdict::refuseWithoutClick;
  auto held = Held.find(origin);
  if (held != Held.end()) {
    if (held->second.size() >= mostHeldDownloads) return downloadVerdict::refuseTooMany;
    held->second.push_back(ticket);
    return downloadVerdict::hold;
  }
  // This comes after the held check, so input during a pending question does not start that
  // origin's downloads. insert returns true for the first download since input.
  if (StartedSinceInput.insert(origin).second) return downloadVerdict::start;
  auto answered = Answers.find(origin);
  if (answered != Answers.end()) {
    return answered->second ? downloadVerdict::start : downloadVerdict::refuseBlocked;
  }
  Held[origin].push_back(ticket);
  return downloadVerdict::ask;
}

void downloadGate::noteUserInput() { StartedSinceInput.clear(); }

std::vector<std::string> downloadGate::answer(const std::string& origin, bool allow) {
  Answers[origin] = allow;
  auto held = Held.find(origin);
  if (held == Held.end()) return {};
  std::vector<std::string> tickets = std::move(held->second);
  Held.erase(held);
  return tickets;
}

std::vector<std::string> downloadGate::forgetQuestion(const std::string& origin) {
  auto held = Held.find(origin);
  if (held == Held.end()) return {};
  std::vector<std::string> tickets = std::move(held->second);
  Held.erase(held);
  return tickets;
}

std::string severalDownloadsQuestion(std::string_view origin) {
  if (origin.empty()) return texts::severalDownloadsByThisPage;
  return texts::severalDownloadsBy(std::string(origin));
}
