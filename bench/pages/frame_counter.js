// Counts the page's animation frames and reports the count, with the
// page's clock and visibility, to the loopback server once a second; the
// harness takes frames per second from two reports.
(function() {
  var run = location.pathname.split('/').pop();
  var frames = 0;
  function frame() {
    frames++;
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
  function send() {
    var body = {kind: 'drawing', run: run, frames: frames, now: performance.now(),
                visibility: document.visibilityState};
    fetch('/report', {method: 'POST', body: JSON.stringify(body)}).catch(function() {});
  }
  send();
  setInterval(send, 1000);
})();
