// One event handler registered on the web view, owned by the concern that
// registered it: the handler, the view it is registered on and its token,
// let go together and in the order the runtime needs.
#pragma once

#include <optional>

#include "shell/webview2/callbacks.h"
#include "shell/webview2/com_ptr.h"
#include "shell/webview2/webview2.h"

template <class Handler>
class subscription {
 public:
  using addSlot =
      webview2::methodSlot<webview2::ICoreWebView2, Handler*, webview2::EventRegistrationToken*>
          webview2::ICoreWebView2Vtbl::*;
  using removeSlot = webview2::methodSlot<webview2::ICoreWebView2, webview2::EventRegistrationToken>
      webview2::ICoreWebView2Vtbl::*;

  subscription(addSlot add, removeSlot remove) : Add(add), Remove(remove) {}
  subscription(const subscription&) = delete;
  subscription& operator=(const subscription&) = delete;
  ~subscription() { end(); }

  // Registers the handler on the view; what was registered before ends first.
  HRESULT start(webview2::ICoreWebView2* view, heldCallback<Handler> handler) {
    end();
    webview2::EventRegistrationToken token{};
    HRESULT result = (view->lpVtbl->*Add)(view, handler.get(), &token);
    if (FAILED(result)) return result;
    View = comPtr<webview2::ICoreWebView2>::share(view);
    Registered = std::move(handler);
    Token = token;
    return result;
  }

  // The handler is let go before it is removed, so nothing the runtime
  // still delivers reaches the host. A removal that fails leaves nothing to
  // do: the view is on its way out.
  void end() {
    Registered.reset();
    if (View && Token) (View.get()->lpVtbl->*Remove)(View.get(), *Token);
    Token.reset();
    View.reset();
  }

 private:
  addSlot Add;
  removeSlot Remove;
  heldCallback<Handler> Registered;
  comPtr<webview2::ICoreWebView2> View;
  std::optional<webview2::EventRegistrationToken> Token;
};
