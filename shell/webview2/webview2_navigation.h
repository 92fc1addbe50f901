// Our own declarations of the WebView2 interfaces of the main frame's
// navigation events, by which the host tells one document from the next,
// written as webview2.h writes the others. Only the navigation's id is read.
#pragma once

#include <cstdint>

#include "shell/webview2/webview2.h"

namespace webview2 {

// Lays out as plain structs the vtables of the three main-frame navigation event-args interfaces
// and their three handlers, so the host can receive each event and read its navigation id. One
// template serves all three args interfaces: the three IUnknown slots, then one unused slot per
// method that comes before get_NavigationId, then that getter, so the getter sits at slot 3 plus
// the placeholder count. The handlers reuse callbackVtbl, invoked with the web view and the
// matching args. The static asserts at the end pin each getter's slot and each table's size, so a
// wrong count fails the build.
template <class Self, std::size_t Placeholders>
struct navigationIdArgsVtbl {
  queryInterfaceSlot<Self> QueryInterface;
  referenceSlot<Self> AddRef;
  referenceSlot<Self> Release;
  // Only their count matters here: it decides which slot get_NavigationId takes.
  unusedSlot Before[Placeholders];
  methodSlot<Self, std::uint64_t*> get_NavigationId;
};

// Slots 3-8: get_Uri, get_IsUserInitiated, get_IsRedirected,
// get_RequestHeaders, get_Cancel, put_Cancel.
struct ICoreWebView2NavigationStartingEventArgs {
  static constexpr GUID Iid = {
      0x5B495469, 0xE119, 0x438A, {0x9B, 0x18, 0x76, 0x04, 0xF2, 0x5F, 0x2E, 0x49}};
  // Six placeholders for the six methods listed above, so the id getter is at slot 3 + 6 = 9.
  const navigationIdArgsVtbl<ICoreWebView2NavigationStartingEventArgs, 6>* lpVtbl;
};
// Slot 3: get_IsErrorPage.
struct ICoreWebView2ContentLoadingEventArgs {
  static constexpr GUID Iid = {
      0x0C8A1275, 0x9B6B, 0x4901, {0x87, 0xAD, 0x70, 0xDF, 0x25, 0xBA, 0xFA, 0x6E}};
  // One placeholder for get_IsErrorPage puts the id getter at slot 4.
  const navigationIdArgsVtbl<ICoreWebView2ContentLoadingEventArgs, 1>* lpVtbl;
};
// Slots 3-4: get_IsSuccess, get_WebErrorStatus.
struct ICoreWebView2NavigationCompletedEventArgs {
  static constexpr GUID Iid = {
      0x30D68B7D, 0x20D9, 0x4752, {0xA9, 0xCA, 0xEC, 0x84, 0x48, 0xFB, 0xB5, 0xC1}};
  // Two placeholders put the id getter at slot 5.
  const navigationIdArgsVtbl<ICoreWebView2NavigationCompletedEventArgs, 2>* lpVtbl;
};

using ICoreWebView2NavigationStartingEventArgsVtbl =
    navigationIdArgsVtbl<ICoreWebView2NavigationStartingEventArgs, 6>;
using ICoreWebView2ContentLoadingEventArgsVtbl =
    navigationIdArgsVtbl<ICoreWebView2ContentLoadingEventArgs, 1>;
using ICoreWebView2NavigationCompletedEventArgsVtbl =
    navigationIdArgsVtbl<ICoreWebView2NavigationCompletedEventArgs, 2>;

struct ICoreWebView2NavigationStartingEventHandler {
  static constexpr GUID Iid = {
      0x9ADBE429, 0xF36D, 0x432B, {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}};
  // The runtime invokes it with the web view that raised the event and that event's args.
  const callbackVtbl<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                     ICoreWebView2NavigationStartingEventArgs*>* lpVtbl;
};
struct ICoreWebView2ContentLoadingEventHandler {
  static constexpr GUID Iid = {
      0x364471E7, 0xF2BE, 0x4910, {0xBD, 0xBA, 0xD7, 0x20, 0x77, 0xD5, 0x1C, 0x4B}};
  const callbackVtbl<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*,
                     ICoreWebView2ContentLoadingEventArgs*>* lpVtbl;
};
struct ICoreWebView2NavigationCompletedEventHandler {
  static constexpr GUID Iid = {
      0xD33A35BF, 0x1C49, 0x4F98, {0x93, 0xAB, 0x00, 0x6E, 0x05, 0x33, 0xFE, 0x1C}};
  const callbackVtbl<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                     ICoreWebView2NavigationCompletedEventArgs*>* lpVtbl;
};

using ICoreWebView2NavigationStartingEventHandlerVtbl =
    callbackVtbl<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                 ICoreWebView2NavigationStartingEventArgs*>;
using ICoreWebView2ContentLoadingEventHandlerVtbl =
    callbackVtbl<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*,
                 ICoreWebView2ContentLoadingEventArgs*>;
using ICoreWebView2NavigationCompletedEventHandlerVtbl =
    callbackVtbl<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                 ICoreWebView2NavigationCompletedEventArgs*>;

// The table holds the three IUnknown slots, six placeholders and the getter, so the getter is at 9
// and the size is 10 pointers.
static_assert(slotIndex(offsetof(ICoreWebView2NavigationStartingEventArgsVtbl, get_NavigationId)) ==
              9);
static_assert(sizeof(ICoreWebView2NavigationStartingEventArgsVtbl) == 10 * sizeof(void*));
static_assert(slotIndex(offsetof(ICoreWebView2ContentLoadingEventArgsVtbl, get_NavigationId)) == 4);
static_assert(sizeof(ICoreWebView2ContentLoadingEventArgsVtbl) == 5 * sizeof(void*));
static_assert(slotIndex(offsetof(ICoreWebView2NavigationCompletedEventArgsVtbl,
                                 get_NavigationId)) == 5);
static_assert(sizeof(ICoreWebView2NavigationCompletedEventArgsVtbl) == 6 * sizeof(void*));

}  // namespace webview2
