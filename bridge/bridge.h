// The page bridge: page functions that documents call through the binding
// scripts, answered with reply scripts through the dispatch queue.
// handleWebMessage, drainQueue and queueAction are declared in shell/host.h.
#pragma once

#include <string>
#include <string_view>

#include "bridge/bridge_state.h"
#include "shell/host.h"

struct config;

// Stores the function under the name (replacing an earlier one) and adds the
// name's binding script to the document-creation scripts; documents already
// loaded are not touched.
void registerPageFunction(host& window, const std::string& name, pageFunction function);

// The two page functions of the shell, on the run's settings record.
pageFunction saveServerFunction(host& window, config& settings);
pageFunction changeServerFunction(host& window);

// A fresh key for a shell page about to be shown (bridge/sender.h): from
// now on only calls carrying it pass as the shell's own. Empty when the
// system gave no random bytes; such a page cannot call.
std::string newShellPageKey(host& window);

// The host let a refused certificate through for the address's host in this
// run (the user's "Continue", the runtime's report): from now on no page of
// that host may call (bridge/sender.h).
void noteCertificateLetThrough(host& window, const std::string& address);

// Shows the setup page for the address, with a fresh key.
void showSetupPage(host& window, const std::string& address);

// The way back to the setup page: queues the action that shows it filled
// with the stored address, read when the action runs, not when it was asked
// for (empty while no settings record is registered). qvChangeServer runs
// it, and so does every other way back a host offers the user. While the
// server is locked (bridgeState::ServerLocked) it only logs.
void queueChangeServer(host& window);

// Start-up registration: qvSaveServer, then qvChangeServer, then the marker
// script with the platform's name ("windows", "linux"). The settings record
// must outlive the window; it also decides which documents may call.
void registerPageBridge(host& window, config& settings, std::string_view platform);

// The rejection of a call from a document that may not call the page functions.
inline constexpr const char* notAllowedError = "not allowed from this page";
