// Gives window.external.invoke over the WebView2 page-side channel, in the
// top-level document only: a frame's messages reach no host.
if (window.top === window) { window.external={invoke:s=>window.chrome.webview.postMessage(s)}; }
