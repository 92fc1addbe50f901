#include "bridge/bridge.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/random_token.h"
#include "base/url.h"
#include "bridge/call_message.h"
#include "bridge/page_function.h"
#include "bridge/popup_guard.h"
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
callOutcome answer(pageBridge& bridge, const callMessage& message) {
  pageFunction function;
  {
    std::lock_guard<std::mutex> guard(bridge.Lock);
    auto found = bridge.Functions.find(message.Method);
    if (found == bridge.Functions.end()) return callOutcome();
    function = found->second;
  }
  if (!arityMatches(function, message.Params.size())) return failed("function arguments mismatch");
  return function.Call(message.Params);
}

std::string storedServer(const pageBridge& bridge) {
  const config* settings = bridge.Settings;
  return settings != nullptr ? settings->Server : std::string();
}

// The server's pages, by the address the host knows and, where the channel
// tells it, the one the document gives itself as well: a document that is
// being replaced may still call after the next one committed.
// Empty when admitted; else the origin to name in the log.
std::optional<std::string> refusedServerPage(const pageBridge& bridge, const webMessage& message) {
  std::string server = storedServer(bridge);
  const std::set<std::string>& letThrough = bridge.LetThroughHosts;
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
void runReply(pageBridge& bridge, const std::string& reply, const std::string& document) {
  if (bridge.Host->currentDocument() != document) {
    countDroppedForGoneDocument(bridge, document);
    return;
  }
  bridge.Host->runScript(reply, document);
}

// Popups get no page functions, no marker: the host names its popups'
// documents, the bridge keeps its scripts out of them.
void addOutsidePopups(pageBridge& bridge, const std::string& script) {
  bridge.Host->addDocumentCreationScript(outsidePopups(script, bridge.Host->popupDocumentTest()));
}

}  // namespace

// One line for a burst, not one for each: a page that goes while it posts
// may leave thousands behind.
void countDroppedForGoneDocument(pageBridge& bridge, const std::string& document) {
  if (document != bridge.LastGoneDocument) logDroppedForGoneDocuments(bridge);
  bridge.LastGoneDocument = document;
  ++bridge.DroppedForGone;
}

void logDroppedForGoneDocuments(pageBridge& bridge) {
  int dropped = bridge.DroppedForGone;
  if (dropped == 0) return;
  bridge.DroppedForGone = 0;
  logLine("dropped " + std::to_string(dropped) +
          " echoes and replies: the document that sent the message had gone");
}

bool actionsQueued(pageBridge& bridge) {
  std::lock_guard<std::mutex> guard(bridge.Lock);
  return !bridge.Actions.empty();
}

void queueAction(pageBridge& bridge, std::function<void()> action) {
  pageHost* host = nullptr;
  {
    std::lock_guard<std::mutex> guard(bridge.Lock);
    bridge.Actions.push_back(std::move(action));
    host = bridge.Host;
  }
  if (host != nullptr) host->wakeUiThread();
}

void connectHost(pageBridge& bridge, pageHost& host) {
  bool queued = false;
  {
    std::lock_guard<std::mutex> guard(bridge.Lock);
    bridge.Host = &host;
    queued = !bridge.Actions.empty();
  }
  if (queued) host.wakeUiThread();
}

void drainQueue(pageBridge& bridge) {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> guard(bridge.Lock);
    batch.swap(bridge.Actions);
  }
  for (auto& action : batch) action();
}

void handleWebMessage(pageBridge& bridge, const webMessage& message) {
  bool fromCurrent = message.Document == bridge.Host->currentDocument();
  // A message of the document on screen ends a burst of drops.
  if (fromCurrent) logDroppedForGoneDocuments(bridge);
  std::optional<std::string> refusedAs = refusedServerPage(bridge, message);
  // A message that is not a string reads as empty text, which is invalid.
  const std::string text = message.Text.value_or(std::string());
  callMessageRead read = readCallMessage(text, !refusedAs);
  bool fromShellPage =
      read.Error.empty() && shellPageKeyMatches(read.Message.PageKey, bridge.ShellPageKey);
  if (fromShellPage && refusedAs) read = readCallMessage(text);  // its arguments, this time
  if (!read.Error.empty()) {
    logLine("invalid RPC message: " + read.Error);
  } else {
    const callMessage& call = read.Message;
    callOutcome outcome;
    if (fromShellPage || !refusedAs) {
      outcome = answer(bridge, call);
    } else {
      // The origin only: the rest of the address may carry private data.
      logLine("refused a page call from " + *refusedAs);
      outcome = failed(notAllowedError);
    }
    // Queued behind whatever the handler queued, so a navigation the handler
    // asked for is requested before the reply runs.
    std::string reply = outcome.Failed ? failureReplyScript(call.Id, outcome.Error)
                                       : successReplyScript(call.Id, outcome.ResultJson);
    queueAction(bridge, [&bridge, reply = std::move(reply), document = message.Document] {
      runReply(bridge, reply, document);
    });
  }
  // The shell's pages take no echo: their key stays out of every document.
  if (fromShellPage) return;
  if (fromCurrent) {
    bridge.Host->postWebMessage(message.Text, message.Document);
  } else {
    countDroppedForGoneDocument(bridge, message.Document);
  }
}

void noteCertificateLetThrough(pageBridge& bridge, const std::string& address) {
  std::string name = comparableHost(address);
  if (!name.empty()) bridge.LetThroughHosts.insert(name);
}

void registerPageFunction(pageBridge& bridge, const std::string& name, pageFunction function) {
  {
    std::lock_guard<std::mutex> guard(bridge.Lock);
    bridge.Functions[name] = std::move(function);
  }
  addOutsidePopups(bridge, bindingScript(name));
}

pageFunction saveServerFunction(pageBridge& bridge, config& settings) {
  return makePageFunction([&bridge, &settings](const std::string& typed) {
    if (bridge.ServerLocked) {
      logLine("the administrator set the server: qvSaveServer stores nothing");
      return false;
    }
    auto [address, accepted] = normalize(typed);
    if (!accepted) return false;
    settings.Server = address;
    saveConfig(address);  // a failed write keeps the address for this run only
    queueAction(bridge, [&bridge, url = address] { bridge.Host->navigate(url); });
    return true;
  });
}

std::string newShellPageKey(pageBridge& bridge) {
  bridge.ShellPageKey = randomHexToken();
  if (bridge.ShellPageKey.empty()) {
    logLine("no random source: the shell's pages cannot call the page functions");
  }
  return bridge.ShellPageKey;
}

void showSetupPage(pageBridge& bridge, const std::string& address) {
  bridge.Host->showPageText(setupPage(address, "", newShellPageKey(bridge)));
}

void queueChangeServer(pageBridge& bridge) {
  if (bridge.ServerLocked) {
    logLine("the administrator set the server: the setup page is not shown");
    return;
  }
  queueAction(bridge, [&bridge] { showSetupPage(bridge, storedServer(bridge)); });
}

// The record it reads is the one registerPageBridge gave the bridge.
pageFunction changeServerFunction(pageBridge& bridge) {
  return makePageFunction([&bridge]() { queueChangeServer(bridge); });
}

void registerPageBridge(pageBridge& bridge, config& settings, std::string_view platform) {
  bridge.Settings = &settings;
  registerPageFunction(bridge, "qvSaveServer", saveServerFunction(bridge, settings));
  registerPageFunction(bridge, "qvChangeServer", changeServerFunction(bridge));
  addOutsidePopups(bridge, markerScript(platform));
}
