// The engine's web process sandbox (sandbox.cpp).
#pragma once

#include <webkit2/webkit2.h>

#include <future>
#include <string>

// The engine's web process sandbox: tried beside the toolkit's and the
// view's set-up, and required before the engine starts any process or any
// window shows, ending the run and saying why when it cannot be used;
// switched on for the context before its first view.
std::future<std::string> startSandboxTrial();
void requireWebSandbox(std::future<std::string>& trial);
void enableWebSandbox(WebKitWebContext* context);
