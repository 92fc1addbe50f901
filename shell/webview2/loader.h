// Reaching CreateCoreWebView2EnvironmentWithOptions: a WebView2Loader.dll
// that the library search finds first, else our own search for the installed
// WebView2 Runtime, so that Corvane.exe needs no file beside it.
#pragma once

#include <string>

#include "shell/webview2/webview2.h"

struct environmentStart {
  HRESULT Result = S_OK;    // what the entry returned; 0 means the handler will be called
  std::string LoaderError;  // not empty: no entry could be called at all
};

// Starts creating the environment on the installed runtime, with no browser
// folder and no options.
environmentStart startEnvironment(
    const wchar_t* userDataFolder,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
