// The texts that cross between page and host, filled from the page bridge's
// scripts (pages/bridge/). Pages depend on each of them byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Defines window[name] as a function that numbers the call from
// window._rpc.nextSeq, keeps its promise in window._rpc and posts
// {"id","method","params"} through window.external.invoke; in the top-level
// document only, as the marker script.
std::string bindingScript(std::string_view name);

// Gives window.external.invoke over the WebView2 page-side channel, in the
// top-level document only: a frame's messages reach no host.
std::string channelScript();

// window.QVDesktop = {platform: "<platform>"}; in the top-level document only.
std::string markerScript(std::string_view platform);

// Settle the promise of call id with a result (as JSON) or an error text.
std::string successReplyScript(std::int64_t id, std::string_view resultJson);
std::string failureReplyScript(std::int64_t id, std::string_view error);
