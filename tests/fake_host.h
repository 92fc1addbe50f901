// A host window without a window, as the page bridge reaches it: it records
// what the bridge asks of it, in order, and keeps a thread-message queue
// that run() takes like the real message loop (a wake message drains the
// dispatch queue of its bridge; the quit message ends the loop, whatever is
// still queued). Its bridge is wired to it as the start-up wires a real
// window's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/page_host.h"

struct hostEvent {
  std::string Operation;            // the host operation's name
  std::optional<std::string> Text;  // what it was given, if anything
  bool operator==(const hostEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const hostEvent& event) {
  out << event.Operation;
  if (event.Text) out << "(" << *event.Text << ")";
  return out;
}

struct fakeHost : pageHost {
  enum class threadMessage { wake, quit };

  // Touched on the UI thread only, as every operation but wakeUiThread is.
  std::vector<hostEvent> Events;
  bool TimedOut = false;  // run() gave up waiting: a test bug, not a behaviour

  void navigate(const std::string& url) override { Events.push_back({"navigate", url}); }
  // Recorded with the page's key left out (it is fresh each time), so a
  // test can compare with setupPage(address, error); the text as shown is
  // kept whole as well.
  void showPageText(const std::string& html) override {
    LastPageText = html;
    Events.push_back({"showPageText", withoutPageKey(html)});
  }
  std::string LastPageText;

  static std::string withoutPageKey(std::string html) {
    const std::string start = "var key = \"";
    std::size_t at = html.find(start);
    if (at == std::string::npos) return html;
    at += start.size();
    std::size_t end = html.find('"', at);
    if (end != std::string::npos) html.erase(at, end - at);
    return html;
  }
  void addDocumentCreationScript(const std::string& script) override {
    Events.push_back({"addDocumentCreationScript", script});
  }
  // Where a test sets it, its scripts stand aside in the documents it is true in.
  std::string PopupTest;
  std::string popupDocumentTest() override { return PopupTest; }
  // The document on screen, as a test sets it; a message names its own.
  std::string Document;
  std::string currentDocument() override { return Document; }
  // Recorded only for the document on screen: the bridge must not ask for another.
  void runScript(const std::string& script, const std::string& document) override {
    Events.push_back({document == Document ? "runScript" : "runScriptElsewhere", script});
  }
  void postWebMessage(const std::optional<std::string>& text,
                      const std::string& document) override {
    Events.push_back({document == Document ? "postWebMessage" : "postWebMessageElsewhere", text});
  }

  void wakeUiThread() override { post(threadMessage::wake); }
  // The window goes at once; the quit message follows it into the queue.
  void destroy() { post(threadMessage::quit); }

  // The message loop, bounded so that a broken test cannot hang.
  void run() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
      std::optional<threadMessage> message = take(deadline);
      if (!message) {
        TimedOut = true;
        return;
      }
      if (*message == threadMessage::quit) return;
      drainQueue(Bridge);
    }
  }

  // Takes the thread messages already posted, as the loop would, without
  // waiting for more; stops at a quit message. Returns the wakes taken.
  int pump() {
    int wakes = 0;
    while (true) {
      std::optional<threadMessage> message = take(std::chrono::steady_clock::now());
      if (!message || *message == threadMessage::quit) return wakes;
      ++wakes;
      drainQueue(Bridge);
    }
  }

  std::size_t pendingThreadMessages() {
    std::lock_guard<std::mutex> guard(MessageLock);
    return Messages.size();
  }

  // The bridge the tests drive, reaching this host only through pageHost.
  pageBridge Bridge{*this};

 private:
  void post(threadMessage message) {
    {
      std::lock_guard<std::mutex> guard(MessageLock);
      Messages.push_back(message);
    }
    MessageArrived.notify_one();
  }

  std::optional<threadMessage> take(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(MessageLock);
    if (!MessageArrived.wait_until(guard, deadline, [this] { return !Messages.empty(); })) {
      return std::nullopt;
    }
    threadMessage message = Messages.front();
    Messages.pop_front();
    return message;
  }

  std::mutex MessageLock;
  std::condition_variable MessageArrived;
  std::deque<threadMessage> Messages;
};
