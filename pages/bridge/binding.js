// Defines window[name] as a function that numbers the call from
// window._rpc.nextSeq, keeps its promise in window._rpc and posts
// {"id","method","params"} through window.external.invoke. {{NAME}}: the
// function's name.
//
// window.external.invoke is looked up at call time, so the order in which
// the engine runs the creation scripts does not matter. The arguments go
// through JSON.stringify as an array, so undefined travels as null. A shell
// page sets rpc.page to its key; elsewhere it is undefined, which
// JSON.stringify leaves out, so a page's message is as it was.
//
// In a frame (an ad, another site's widget) it defines nothing, nor does the
// marker script: WebView2 runs document-creation scripts in child frames
// too, and a frame's messages reach no host, so its calls would never
// settle. window.top cannot be redefined by a page.
(function() { var name = "{{NAME}}";
  if (window.top !== window) { return; }
  if (!window._rpc) { window._rpc = {nextSeq: 1}; }
  var rpc = window._rpc;
  window[name] = function() {
    var seq = rpc.nextSeq++;
    var promise = new Promise(function(resolve, reject) {
      rpc[seq] = {resolve: resolve, reject: reject};
    });
    window.external.invoke(JSON.stringify(
        {id: seq, method: name, params: Array.prototype.slice.call(arguments), page: rpc.page}));
    return promise;
  };
})()
