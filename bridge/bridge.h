// The page bridge: page functions that documents call through the binding
// scripts, answered with reply scripts through the dispatch queue. It owns
// its state and reaches its window only through pageHost; the host hands it
// what the window receives (handleWebMessage, drainQueue).
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_function.h"
#include "bridge/page_host.h"

struct config;

struct pageBridge {
  // Made before its window, so what the window is asked while it is made
  // (a way back to the setup page) already has a queue; connected to the
  // window by connectHost.
  pageBridge() = default;
  explicit pageBridge(pageHost& host) : Host(&host) {}
  pageBridge(const pageBridge&) = delete;
  pageBridge& operator=(const pageBridge&) = delete;

  pageHost* Host = nullptr;  // set under Lock: queueAction reads it from any thread
  // The page function table and the dispatch queue, under one lock.
  std::mutex Lock;
  std::map<std::string, pageFunction> Functions;
  std::vector<std::function<void()>> Actions;
  // The run's settings record, for the sender check; set at registration.
  const config* Settings = nullptr;
  // The administrator set the address and the user may not change it: the
  // page functions store nothing and never bring back the setup page.
  // Set before registration, read-only afterwards.
  bool ServerLocked = false;
  // The key of the shell page shown last (bridge/sender.h); UI thread only.
  std::string ShellPageKey;
  // Hosts whose refused certificate was let through in this run, as
  // comparableHost writes them (bridge/sender.h); UI thread only.
  std::set<std::string> LetThroughHosts;
  // Echoes and replies dropped because the document that sent the message
  // had gone, not logged yet, and the last such document; UI thread only.
  int DroppedForGone = 0;
  std::string LastGoneDocument;
};

// The window the bridge works through from now on, on the UI thread; the
// actions queued before it are woken for.
void connectHost(pageBridge& bridge, pageHost& host);

// Called by the host on the UI thread.
// Hands a received web message to the bridge (the whole call handling).
void handleWebMessage(pageBridge& bridge, const webMessage& message);
// Runs every action queued so far, in order (on the 0x8000 message).
void drainQueue(pageBridge& bridge);
// Whether actions wait in the queue: a wake that a nested loop took went to
// no one. Callable from any thread.
bool actionsQueued(pageBridge& bridge);
// The host found that an echo or a reply came after its document had gone.
void countDroppedForGoneDocument(pageBridge& bridge, const std::string& document);

// Appends an action and wakes the UI thread (once there is a window);
// callable from any thread.
void queueAction(pageBridge& bridge, std::function<void()> action);
// At the end of the run: logs the echoes and replies dropped since the last
// count, for documents that had gone.
void logDroppedForGoneDocuments(pageBridge& bridge);

// Stores the function under the name (replacing an earlier one) and adds the
// name's binding script to the document-creation scripts, kept out of
// popups (bridge/popup_guard.h); documents already loaded are not touched.
void registerPageFunction(pageBridge& bridge, const std::string& name, pageFunction function);

// The two page functions of the shell, on the run's settings record.
pageFunction saveServerFunction(pageBridge& bridge, config& settings);
pageFunction changeServerFunction(pageBridge& bridge);

// A fresh key for a shell page about to be shown (bridge/sender.h): from
// now on only calls carrying it pass as the shell's own. Empty when the
// system gave no random bytes; such a page cannot call.
std::string newShellPageKey(pageBridge& bridge);

// The host let a refused certificate through for the address's host in this
// run (the user's "Continue", the runtime's report): from now on no page of
// that host may call (bridge/sender.h).
void noteCertificateLetThrough(pageBridge& bridge, const std::string& address);

// Shows the setup page for the address, with a fresh key.
void showSetupPage(pageBridge& bridge, const std::string& address);

// The way back to the setup page: queues the action that shows it filled
// with the stored address, read when the action runs, not when it was asked
// for (empty while no settings record is registered). qvChangeServer runs
// it, and so does every other way back a host offers the user. While the
// server is locked (pageBridge::ServerLocked) it only logs.
void queueChangeServer(pageBridge& bridge);

// Start-up registration: qvSaveServer, then qvChangeServer, then the marker
// script with the platform's name ("windows", "linux"), all kept out of
// popups. The settings record must outlive the bridge; it also decides
// which documents may call.
void registerPageBridge(pageBridge& bridge, config& settings, std::string_view platform);

// The rejection of a call from a document that may not call the page functions.
inline constexpr const char* notAllowedError = "not allowed from this page";
