// Watches the page's gestures the window does only when the page leaves
// them alone, in a script world of its own (page_first.cpp), and posts
// each one's name and whether the page took it, "back0", "wheel1", to the
// message handler {{HANDLER}}.
(function() {
  var handler = window.webkit.messageHandlers.{{HANDLER}};
  function watch(type, nameOf) {
    window.addEventListener(type, function(event) {
      var name = nameOf(event);
      if (!name) return;
      var told = false;
      function tell(taken) {
        if (told) return;
        told = true;
        handler.postMessage(name + (taken ? '1' : '0'));
      }
      function last(later) {
        if (later !== event) return;
        window.removeEventListener(type, last, false);
        var taken = event.defaultPrevented;
        if (!taken) event.preventDefault();
        tell(taken);
      }
      window.addEventListener(type, last, {capture: false, passive: false});
      setTimeout(function() {
        window.removeEventListener(type, last, false);
        tell(event.defaultPrevented);
      }, 0);
    }, {capture: true, passive: false});
  }
  function only(event, ctrl, alt) {
    return event.ctrlKey === ctrl && event.altKey === alt && !event.shiftKey && !event.metaKey;
  }
  watch('keydown', function(event) {
    if (!event.isTrusted || !only(event, false, true)) return null;
    if (event.key === 'ArrowLeft') return 'back';
    if (event.key === 'ArrowRight') return 'forward';
    return null;
  });
  watch('wheel', function(event) {
    return event.isTrusted && event.ctrlKey ? 'wheel' : null;
  });
})();
