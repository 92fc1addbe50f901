#include "bridge/scripts.h"

#include "base/json.h"

namespace {

// Everything after the name. window.external.invoke is looked up at call
// time, so the order in which the engine runs the creation scripts does not
// matter. The arguments go through JSON.stringify as an array, so undefined
// travels as null. A shell page sets rpc.page to its key; elsewhere it is
// undefined, which JSON.stringify leaves out, so a page's message is as it was.
//
// In a frame (an ad, another site's widget) it defines nothing, nor does the
// marker script: WebView2 runs document-creation scripts in child frames
// too, and a frame's messages reach no host, so its calls would never
// settle. window.top cannot be redefined by a page.
constexpr std::string_view bindingBody =
    " if (window.top !== window) { return; }"
    " if (!window._rpc) { window._rpc = {nextSeq: 1}; }"
    " var rpc = window._rpc;"
    " window[name] = function() {"
    " var seq = rpc.nextSeq++;"
    " var promise = new Promise(function(resolve, reject) {"
    " rpc[seq] = {resolve: resolve, reject: reject}; });"
    " window.external.invoke(JSON.stringify("
    "{id: seq, method: name, params: Array.prototype.slice.call(arguments), page: rpc.page}));"
    " return promise; }; })()";

std::string settle(std::int64_t id, std::string_view how, std::string_view json) {
  std::string number = std::to_string(id);
  std::string script = "window._rpc[" + number + "]." + std::string(how) + "(";
  script += json;
  script += "); window._rpc[" + number + "] = undefined";
  return script;
}

}  // namespace

std::string bindingScript(std::string_view name) {
  return "(function() { var name = " + writeJsonString(name) + ";" + std::string(bindingBody);
}

std::string channelScript() {
  return "if (window.top === window) { "
         "window.external={invoke:s=>window.chrome.webview.postMessage(s)}; }";
}

std::string shellPageKeyScript(std::string_view pageKey) {
  return "var key = " + writeJsonString(pageKey) +
         ";\nif (key && window._rpc) window._rpc.page = key;\n";
}

std::string markerScript(std::string_view platform) {
  return "if (window.top === window) { window.QVDesktop = {platform: " + writeJsonString(platform) +
         "}; }";
}

std::string successReplyScript(std::int64_t id, std::string_view resultJson) {
  return settle(id, "resolve", resultJson);
}

std::string failureReplyScript(std::int64_t id, std::string_view error) {
  return settle(id, "reject", writeJsonString(error));
}
