// One event handler registered on the web view (or one of its later
// interfaces), owned by the concern that registered it: the handler, the
// view it is registered on and its token, let go together and in the order
// the runtime needs.
#pragma once

#include <optional>
#include <type_traits>

#include "shell/webview2/callbacks.h"
#include "shell/webview2/com_ptr.h"
#include "shell/webview2/webview2.h"

template <class Handler, class View = webview2::ICoreWebView2>
class subscription {
 public:
  using viewVtbl = std::remove_const_t<std::remove_pointer_t<decltype(View::lpVtbl)>>;
  using addSlot =
      webview2::methodSlot<View, Handler*, webview2::EventRegistrationToken*> viewVtbl::*;
  using removeSlot = webview2::methodSlot<View, webview2::EventRegistrationToken> viewVtbl::*;

  subscription(addSlot add, removeSlot remove) : Add(add), Remove(remove) {}
  subscription(const subscription&) = delete;
  subscription& operator=(const subscription&) = delete;
  ~subscription() { end(); }

  // Registers the handler on the view; what was registered before ends first.
  HRESULT start(View* view, heldCallback<Handler> handler) {
    end();
    webview2::EventRegistrationToken token{};
    HRESULT result = (view->lpVtbl->*Add)(view, handler.get(), &token);
    if (FAILED(result)) return result;
    On = comPtr<View>::share(view);
    Registered = std::move(handler);
    Token = token;
    return result;
  }

  // The handler is let go before it is removed, so nothing the runtime
  // still delivers reaches the host. A removal that fails leaves nothing to
  // do: the view is on its way out.
  void end() {
    Registered.reset();
    if (On && Token) (On.get()->lpVtbl->*Remove)(On.get(), *Token);
    Token.reset();
    On.reset();
  }

 private:
  addSlot Add;
  removeSlot Remove;
  heldCallback<Handler> Registered;
  comPtr<View> On;
  std::optional<webview2::EventRegistrationToken> Token;
};
