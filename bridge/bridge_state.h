// What a host window holds for the page bridge: the page function table and
// the dispatch queue, guarded together by one lock.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct config;

// What a call yields, before it becomes a reply script.
struct callOutcome {
  std::string ResultJson = "null";  // the result written as JSON, when not Failed
  std::string Error;                // the rejection text, when Failed
  bool Failed = false;
};

// A handler with its parameter list reduced to what the call handling needs:
// the count, whether the last one collects further arguments, and a call that
// converts the raw JSON elements of params and runs the host code.
struct pageFunction {
  std::size_t ParameterCount = 0;
  bool Collecting = false;
  std::function<callOutcome(const std::vector<std::string>& rawParams)> Call;
};

struct bridgeState {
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
