// In our script world: the user's last click or key in this frame, and the
// report of each ask. {{CLICK_LIFE}}: how many milliseconds a click counts
// as the user's ask; {{HANDLER}}: the message handler that hears it.
(function () {
  var last = -Infinity;
  function note(event) { if (event.isTrusted) last = performance.now(); }
  ['pointerdown', 'mousedown', 'click', 'keydown'].forEach(function (type) {
    addEventListener(type, note, true);
  });
  addEventListener('corvane-print-ask', function () {
    var clicked = performance.now() - last < {{CLICK_LIFE}};
    window.webkit.messageHandlers.{{HANDLER}}.postMessage(
        (window === window.top ? '1 ' : '0 ') + (clicked ? '1 ' : '0 ') + window.origin);
  }, true);
})();
