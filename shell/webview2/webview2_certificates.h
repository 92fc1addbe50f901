// Our own declarations of the WebView2 interfaces by which the runtime
// reports a server certificate it could not verify (ICoreWebView2_14, on
// runtimes from 102.0.1245.22 on), written as webview2.h writes the others.
#pragma once

#include "shell/webview2/webview2.h"

namespace webview2 {

// Declared ahead since ICoreWebView2_14's table names its handler before the handler is defined.
struct ICoreWebView2_14;
struct ICoreWebView2ServerCertificateErrorDetectedEventArgs;
struct ICoreWebView2ServerCertificateErrorDetectedEventHandler;

// ICoreWebView2's 61 slots, the 45 of ICoreWebView2_2 to _13, then its own.
struct ICoreWebView2_14Vtbl {
  // Embedding the whole ICoreWebView2 table keeps its 61 slots in order at the start; calling one
  // of them through an ICoreWebView2_14 needs a conversion of the self pointer, since those slots
  // take ICoreWebView2*.
  ICoreWebView2Vtbl Base;
  // 45 placeholders for the versions in between, so add_ServerCertificateErrorDetected lands at 61
  // + 45 = 106.
  unusedSlot SlotsOfTheVersionsBetween[45];
  // Self is ICoreWebView2_14, so this pair fits subscription's addSlot and removeSlot with View
  // set to ICoreWebView2_14.
  methodSlot<ICoreWebView2_14, ICoreWebView2ServerCertificateErrorDetectedEventHandler*,
             EventRegistrationToken*>
      add_ServerCertificateErrorDetected;
  methodSlot<ICoreWebView2_14, EventRegistrationToken> remove_ServerCertificateErrorDetected;
  // Unused, but counted: it makes the table 109 slots long.
  unusedSlot ClearServerCertificateErrorActions;
};

// Obtained by QueryInterface with this Iid on the web view; a runtime without the interface fails
// that call under COM rules, and then no certificate handler can be registered through it.
struct ICoreWebView2_14 {
  static constexpr GUID Iid = {
      0x6DAA4F10, 0x4A90, 0x4753, {0x88, 0x98, 0x77, 0xC5, 0xDF, 0x53, 0x41, 0x65}};
  const ICoreWebView2_14Vtbl* lpVtbl;
};

struct ICoreWebView2ServerCertificateErrorDetectedEventArgsVtbl {
  queryInterfaceSlot<ICoreWebView2ServerCertificateErrorDetectedEventArgs> QueryInterface;
  referenceSlot<ICoreWebView2ServerCertificateErrorDetectedEventArgs> AddRef;
  referenceSlot<ICoreWebView2ServerCertificateErrorDetectedEventArgs> Release;
  unusedSlot get_ErrorStatus;
  methodSlot<ICoreWebView2ServerCertificateErrorDetectedEventArgs, LPWSTR*>
      get_RequestUri;  // CoTaskMemFree
  unusedSlot get_ServerCertificate;
  unusedSlot get_Action;
  unusedSlot put_Action;
  unusedSlot GetDeferral;
};

struct ICoreWebView2ServerCertificateErrorDetectedEventArgs {
  static constexpr GUID Iid = {
      0x012193ED, 0x7C13, 0x48FF, {0x96, 0x9D, 0xA8, 0x4C, 0x1F, 0x43, 0x2A, 0x14}};
  const ICoreWebView2ServerCertificateErrorDetectedEventArgsVtbl* lpVtbl;
};

using ICoreWebView2ServerCertificateErrorDetectedEventHandlerVtbl =
    callbackVtbl<ICoreWebView2ServerCertificateErrorDetectedEventHandler, ICoreWebView2*,
                 ICoreWebView2ServerCertificateErrorDetectedEventArgs*>;
// Invoke receives the plain ICoreWebView2 as sender, not the _14 interface, along with the args
// whose get_RequestUri is the one typed getter.
struct ICoreWebView2ServerCertificateErrorDetectedEventHandler {
  static constexpr GUID Iid = {
      0x969B3A26, 0xD85E, 0x4795, {0x81, 0x99, 0xFE, 0xF5, 0x73, 0x44, 0xDA, 0x22}};
  const ICoreWebView2ServerCertificateErrorDetectedEventHandlerVtbl* lpVtbl;
};

static_assert(slotIndex(offsetof(ICoreWebView2_14Vtbl, Base)) == 0);
static_assert(slotIndex(offsetof(ICoreWebView2_14Vtbl, SlotsOfTheVersionsBetween)) == 61);
// 61 base slots plus 45 placeholders put the add slot at 106 and its remove partner at 107.
static_assert(slotIndex(offsetof(ICoreWebView2_14Vtbl, add_ServerCertificateErrorDetected)) == 106);
static_assert(slotIndex(offsetof(ICoreWebView2_14Vtbl, remove_ServerCertificateErrorDetected)) ==
              107);
static_assert(sizeof(ICoreWebView2_14Vtbl) == 109 * sizeof(void*));
static_assert(slotIndex(offsetof(ICoreWebView2ServerCertificateErrorDetectedEventArgsVtbl,
                                 get_RequestUri)) == 4);
static_assert(sizeof(ICoreWebView2ServerCertificateErrorDetectedEventArgsVtbl) ==
              9 * sizeof(void*));
static_assert(slotIndex(offsetof(ICoreWebView2ServerCertificateErrorDetectedEventHandlerVtbl,
                                 Invoke)) == 3);

}  // namespace webview2
