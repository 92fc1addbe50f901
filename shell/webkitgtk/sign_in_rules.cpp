/*
 * Builds the sign-in dialog's title, heading and notes from a signInAsker. hostText cleans and
 * shortens the host, and isAnotherSite compares it with the stored server's host. Notes are added
 * in a fixed order: another site, then a connection that is not private, then a refused answer.
 */
#include "shell/webkitgtk/sign_in_rules.h"

#include <optional>

#include "base/ascii.h"
#include "base/host_elision.h"
#include "base/text.h"
#include "base/url.h"
#include "base/url_host.h"
#include "shell/webkitgtk/texts.h"

namespace {

std::string hostText(const signInAsker& asker) {
  // The host is lowered first, so capitals never reach the heading; the tests expect a line break
  // in it to come out as a space.
  std::string clean = plainLine(asciiLower(asker.Host), 1000);
  // An IPv6 address is written in brackets when a port follows.
  if (clean.find(':') != std::string::npos) return "[" + clean + "]";
  return elidedHost(clean, asciiLower(asker.RegistrableDomain), signInHostLimit);
}

bool isAnotherSite(const signInAsker& asker) {
  // A proxy is never a site inside the page, and with no stored server there is nothing to compare
  // with.
  if (asker.Proxy || asker.ServerHost.empty()) return false;
  auto [host, valid] = browserHost(asker.Host);
  return !valid || host != asker.ServerHost;
}

void addNote(std::string& notes, const std::string& note) {
  if (!notes.empty()) notes += "\n";
  notes += note;
}

}  // namespace

signInWording signInWordingFor(const signInAsker& asker) {
  signInWording wording;
  wording.Title = texts::signInTitle;
  std::string host = hostText(asker);
  if (isAnotherSite(asker)) {
    wording.Notes = texts::anotherSiteAsks;
  }
  if (asker.Proxy) {
    std::string place = host + (asker.Port != 0 ? ":" + std::to_string(asker.Port) : "");
    wording.Heading = texts::proxyAsksToSignIn(place);
  } else {
    std::string scheme = plainLine(asciiLower(asker.Scheme), 20);
    std::optional<int> port;
    if (asker.Port != 0) port = static_cast<int>(asker.Port);
    std::string origin = originOf(scheme, host, port);
    wording.Heading = texts::siteAsksToSignIn(origin);
    // Any scheme but https, an empty one included, adds the note; a proxy never gets it.
    if (scheme != "https") {
      addNote(wording.Notes, texts::connectionNotPrivate);
    }
  }
  if (asker.Retry) {
    addNote(wording.Notes, texts::signInNotAccepted);
  }
  return wording;
}
