// In the page's world: window.print() wakes the reporting script first.
// A frame's first, blank document gets no user script, so the print of a
// blank frame a page reaches through contentWindow is wrapped too, and asks
// in the name of the page that reached it, whose origin the blank document
// shares. A print reached any other way comes without a report.
(function () {
  var self = window, apply = Reflect.apply, Ev = Event;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var wrappers = new WeakSet(), isWrapper = WeakSet.prototype.has, addWrapper = WeakSet.prototype.add;
  function wrap(target) {
    var print = target.print;
    if (typeof print !== 'function' || apply(isWrapper, wrappers, [print])) return;
    var wrapper = function () {
      apply(dispatch, self, [new Ev('corvane-print-ask')]);
      return apply(print, target, arguments);
    };
    apply(addWrapper, wrappers, [wrapper]);
    target.print = wrapper;
  }
  wrap(self);
  var frameWindow = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, 'contentWindow');
  Object.defineProperty(HTMLIFrameElement.prototype, 'contentWindow', {
    configurable: true, enumerable: frameWindow.enumerable,
    get: function () {
      var child = apply(frameWindow.get, this, []);
      try { if (child) wrap(child); } catch (e) {}  // another origin's: not ours to wrap
      return child;
    }
  });
})();
