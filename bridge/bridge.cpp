#include "bridge/bridge.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/random_token.h"
#include "base/url.h"
#include "bridge/call_message.h"
#include "bridge/page_function.h"
#include "bridge/scripts.h"
#include "bridge/sender.h"
#include "settings/normalize.h"
#include "settings/settings.h"
#include "setup_page/setup_page.h"

namespace {

callOutcome failed(std::string error) {
  callOutcome outcome;
  outcome.Failed = true;
  outcome.Error = std::move(error);
  return outcome;
}

bool arityMatches(const pageFunction& function, std::size_t argumentCount) {
  if (function.Collecting) return argumentCount + 1 >= function.ParameterCount;
  return argumentCount == function.ParameterCount;
}

// Outcome of a valid call message from an admitted document.
callOutcome answer(host& window, const callMessage& message) {
  pageFunction function;
  {
    std::lock_guard<std::mutex> guard(window.Bridge.Lock);
    auto found = window.Bridge.Functions.find(message.Method);
    if (found == window.Bridge.Functions.end()) return callOutcome();
    function = found->second;
  }
  if (!arityMatches(function, message.Params.size())) return failed("function arguments mismatch");
  return function.Call(message.Params);
}

std::string storedServer(const host& window) {
  const config* settings = window.Bridge.Settings;
  return settings != nullptr ? settings->Server : std::string();
}

// The server's pages, by the address the host knows and, where the channel
// tells it, the one the document gives itself as well: a document that is
// being replaced may still call after the next one committed.
// Empty when admitted; else the origin to name in the log.
std::optional<std::string> refusedServerPage(const host& window, const webMessage& message) {
  std::string server = storedServer(window);
  const std::set<std::string>& letThrough = window.Bridge.LetThroughHosts;
  if (!senderAllowed(message.SourceUrl, server) ||
      overLetThroughCertificate(message.SourceUrl, letThrough)) {
    return urlOrigin(message.SourceUrl);
  }
  if (message.ReportedUrl && (!senderAllowed(*message.ReportedUrl, server) ||
                              overLetThroughCertificate(*message.ReportedUrl, letThrough))) {
    return urlOrigin(*message.ReportedUrl);
  }
  return std::nullopt;
}

// The echo and the reply of a message go only to the document that sent it:
// whatever came next, perhaps of another origin, must not read them.
void runReply(host& window, const std::string& reply, const std::string& document) {
  if (window.currentDocument() != document) {
    countDroppedForGoneDocument(window, document);
    return;
  }
  window.runScript(reply, document);
}

}  // namespace

// One line for a burst, not one for each: a page that goes while it posts
// may leave thousands behind.
void countDroppedForGoneDocument(host& window, const std::string& document) {
  if (document != window.Bridge.LastGoneDocument) logDroppedForGoneDocuments(window);
  window.Bridge.LastGoneDocument = document;
  ++window.Bridge.DroppedForGone;
}

void logDroppedForGoneDocuments(host& window) {
  int dropped = window.Bridge.DroppedForGone;
  if (dropped == 0) return;
  window.Bridge.DroppedForGone = 0;
  logLine("dropped " + std::to_string(dropped) +
          " echoes and replies: the document that sent the message had gone");
}

void queueAction(host& window, std::function<void()> action) {
  {
    std::lock_guard<std::mutex> guard(window.Bridge.Lock);
    window.Bridge.Actions.push_back(std::move(action));
  }
  window.wakeUiThread();
}

void drainQueue(host& window) {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> guard(window.Bridge.Lock);
    batch.swap(window.Bridge.Actions);
  }
  for (auto& action : batch) action();
}

void handleWebMessage(host& window, const webMessage& message) {
  bool fromCurrent = message.Document == window.currentDocument();
  // A message of the document on screen ends a burst of drops.
  if (fromCurrent) logDroppedForGoneDocuments(window);
  std::optional<std::string> refusedAs = refusedServerPage(window, message);
  // A message that is not a string reads as empty text, which is invalid.
  const std::string text = message.Text.value_or(std::string());
  callMessageRead read = readCallMessage(text, !refusedAs);
  bool fromShellPage =
      read.Error.empty() && shellPageKeyMatches(read.Message.PageKey, window.Bridge.ShellPageKey);
  if (fromShellPage && refusedAs) read = readCallMessage(text);  // its arguments, this time
  if (!read.Error.empty()) {
    logLine("invalid RPC message: " + read.Error);
  } else {
    const callMessage& call = read.Message;
    callOutcome outcome;
    if (fromShellPage || !refusedAs) {
      outcome = answer(window, call);
    } else {
      // The origin only: the rest of the address may carry private data.
      logLine("refused a page call from " + *refusedAs);
      outcome = failed(notAllowedError);
    }
    // Queued behind whatever the handler queued, so a navigation the handler
    // asked for is requested before the reply runs.
    std::string reply = outcome.Failed ? failureReplyScript(call.Id, outcome.Error)
                                       : successReplyScript(call.Id, outcome.ResultJson);
    queueAction(window, [&window, reply = std::move(reply), document = message.Document] {
      runReply(window, reply, document);
    });
  }
  // The shell's pages take no echo: their key stays out of every document.
  if (fromShellPage) return;
  if (fromCurrent) {
    window.postWebMessage(message.Text, message.Document);
  } else {
    countDroppedForGoneDocument(window, message.Document);
  }
}

void noteCertificateLetThrough(host& window, const std::string& address) {
  std::string name = comparableHost(address);
  if (!name.empty()) window.Bridge.LetThroughHosts.insert(name);
}

void registerPageFunction(host& window, const std::string& name, pageFunction function) {
  {
    std::lock_guard<std::mutex> guard(window.Bridge.Lock);
    window.Bridge.Functions[name] = std::move(function);
  }
  window.addDocumentCreationScript(bindingScript(name));
}

pageFunction saveServerFunction(host& window, config& settings) {
  return makePageFunction([&window, &settings](const std::string& typed) {
    if (window.Bridge.ServerLocked) {
      logLine("the administrator set the server: qvSaveServer stores nothing");
      return false;
    }
    auto [address, accepted] = normalize(typed);
    if (!accepted) return false;
    settings.Server = address;
    saveConfig(address);  // a failed write keeps the address for this run only
    queueAction(window, [&window, url = address] { window.navigate(url); });
    return true;
  });
}

std::string newShellPageKey(host& window) {
  window.Bridge.ShellPageKey = randomHexToken();
  if (window.Bridge.ShellPageKey.empty()) {
    logLine("no random source: the shell's pages cannot call the page functions");
  }
  return window.Bridge.ShellPageKey;
}

void showSetupPage(host& window, const std::string& address) {
  window.showPageText(setupPage(address, "", newShellPageKey(window)));
}

void queueChangeServer(host& window) {
  if (window.Bridge.ServerLocked) {
    logLine("the administrator set the server: the setup page is not shown");
    return;
  }
  queueAction(window, [&window] { showSetupPage(window, storedServer(window)); });
}

// The record it reads is the one registerPageBridge gave the window.
pageFunction changeServerFunction(host& window) {
  return makePageFunction([&window]() { queueChangeServer(window); });
}

void registerPageBridge(host& window, config& settings, std::string_view platform) {
  window.Bridge.Settings = &settings;
  registerPageFunction(window, "qvSaveServer", saveServerFunction(window, settings));
  registerPageFunction(window, "qvChangeServer", changeServerFunction(window));
  window.addDocumentCreationScript(markerScript(platform));
}
