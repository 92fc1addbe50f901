// Gives the top-level document window.chrome.webview (postMessage and
// message events) and window.external.invoke, as WebView2 does, over the
// WebKit message handler {{HANDLER}}. The document draws a name of its own
// first and tells the host ("d"); each post is the token {{TOKEN}}, "s" for
// a string or "n" for anything else, that name, the document's own
// address, a line feed and the text; a serialised URL holds no line feed.
// The handler, the location, the constructors and the random source are
// taken before any script of the page can replace them. {{DELIVER}} hands
// the document a web message and {{REPLY}} runs a reply in it, each only
// where the name given is the document's own.
(function() {
  var handler = window.webkit.messageHandlers.{{HANDLER}};
  var post = handler.postMessage.bind(handler);
  var token = "{{TOKEN}}";
  var bytes = crypto.getRandomValues(new Uint8Array(16)); var name = '';
  for (var i = 0; i < bytes.length; i++) { name += (bytes[i] + 256).toString(16).slice(1); }
  var place = window.location; var Message = MessageEvent;
  function send(message) {
    if (typeof message === 'string') {
      post(token + 's' + name + place.href + '\n' + message); }
    else { post(token + 'n' + name + place.href + '\n'); } }
  var webview = new EventTarget();
  webview.postMessage = send;
  var dispatch = EventTarget.prototype.dispatchEvent.bind(webview);
  Object.defineProperty(window, "{{DELIVER}}", {value: function(to, text) {
    if (to !== name) { return false; }
    dispatch(new Message('message', {data: text})); return true; }});
  Object.defineProperty(window, "{{REPLY}}", {value: function(to, reply) {
    if (to !== name) { return false; } reply(); return true; }});
  if (!window.chrome) { window.chrome = {}; }
  window.chrome.webview = webview;
  window.external = {invoke: function(s) { send(s); }};
  post(token + 'd' + name + place.href + '\n');
})();
