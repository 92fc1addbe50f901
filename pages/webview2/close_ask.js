// Asks the top-level page whether it may close (closing.cpp). The event is
// made as the browser makes its own (a BeforeUnloadEvent, so a handler's
// returned text counts as the HTML standard says); true when a handler
// cancelled it or set a text. A page that throws gives "null".
(function () {
  var event = document.createEvent("BeforeUnloadEvent");
  event.initEvent("beforeunload", false, true);
  window.dispatchEvent(event);
  return event.defaultPrevented || (typeof event.returnValue === "string" &&
      event.returnValue !== "");
})()
