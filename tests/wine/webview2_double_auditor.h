// The double's reference auditor: every object it hands out is counted and
// every handler it keeps is checked and held, so that a call or a release
// after the last release ("usedAfterRelease", "overReleased"), a slot the
// program is not expected to call ("unexpected"), a handler that answers
// QueryInterface wrongly or is not held by the host, one still attached at
// teardown, and whatever is still held when the process ends ("leaked",
// "handlerNotReleased") are all in the record.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/wine/webview2_double.h"

namespace webview2Double {

// ------------------------------------------------------ calls into the host

// How deep the double is inside a handler of the host; the process's exit
// handlers must never run while it is above 0.
extern int deliveryDepth;
void watchExitHandlers();

// The handlers the double keeps, each with the one reference it took.
struct heldHandler {
  IUnknown* Handler;
  const char* Name;
};
// Never destroyed: read while the process ends.
extern std::vector<heldHandler>& heldHandlers;

inline constexpr GUID unknownIid = {
    0x1C2B3A49, 0x0D1E, 0x4F5A, {0x9B, 0x8C, 0x7D, 0x6E, 0x5F, 0x40, 0x31, 0x22}};

// Takes a reference on a handler the host gave, after checking that it
// answers QueryInterface as COM objects must and that the host holds its own.
template <class Handler>
void keepHandler(Handler* handler, const char* name) {
  auto* unknown = reinterpret_cast<IUnknown*>(handler);
  void* other = reinterpret_cast<void*>(1);
  if (unknown->QueryInterface(unknownIid, &other) != E_NOINTERFACE || other != nullptr)
    record({"badQueryInterface", name});
  void* asUnknown = nullptr;
  if (FAILED(unknown->QueryInterface(IID_IUnknown_, &asUnknown)) || asUnknown == nullptr) {
    record({"badQueryInterface", name});
  } else {
    static_cast<IUnknown*>(asUnknown)->Release();
  }
  ULONG count = unknown->AddRef();
  if (count < 2) record({"handlerNotHeldByCaller", name});
  heldHandlers.push_back({unknown, name});
}

template <class Handler>
void dropHandler(Handler* handler) {
  auto* unknown = reinterpret_cast<IUnknown*>(handler);
  auto found = std::find_if(heldHandlers.begin(), heldHandlers.end(),
                            [unknown](const heldHandler& h) { return h.Handler == unknown; });
  if (found == heldHandlers.end()) return;
  heldHandlers.erase(found);
  unknown->Release();
}

// At teardown the host lets go of its handlers before it removes or closes
// anything, so that nothing the runtime still delivers can reach it.
void checkDetached(IUnknown* handler, const char* name);

// Calls a handler through the interface it answers for, as the runtime does.
template <class Handler, class... Args>
void deliver(Handler* handler, const char* name, Args... args) {
  Handler* asked = nullptr;
  auto* unknown = reinterpret_cast<IUnknown*>(handler);
  if (FAILED(unknown->QueryInterface(Handler::Iid, reinterpret_cast<void**>(&asked))) ||
      asked == nullptr) {
    record({"handlerRefused", name});
    return;
  }
  ++deliveryDepth;
  asked->lpVtbl->Invoke(asked, args...);
  --deliveryDepth;
  asked->lpVtbl->Release(asked);
}

// ------------------------------------------------------------ object basics

// Every object handed out: the interface's vtable pointer, then its count and
// name. After the last release it stays, with a vtable that records any
// further use, so a release too many is seen instead of crashing.
template <class Interface>
struct object : Interface {
  ULONG References = 1;
  const char* Name = "";
  int Browser = 0;  // the browser process it belongs to
};

struct objectHeader {
  const void* Vtbl;
  ULONG References;
  const char* Name;
  int Browser;
};

// Every object handed out, for the report at the end of the process.
extern std::vector<objectHeader*>& madeObjects;

inline objectHeader* headerOf(void* self) { return static_cast<objectHeader*>(self); }

// Put in place of an object's vtable after its last release: each slot records its use.
extern const void* const* deadVtbl;

template <class Interface>
HRESULT STDMETHODCALLTYPE queryObject(Interface* self, REFIID iid, void** out) {
  recordCall({"QueryInterface", static_cast<object<Interface>*>(self)->Name});
  if (out == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, Interface::Iid) || IsEqualGUID(iid, IID_IUnknown_)) {
    ++static_cast<object<Interface>*>(self)->References;
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

template <class Interface>
ULONG STDMETHODCALLTYPE addObjectReference(Interface* self) {
  return ++static_cast<object<Interface>*>(self)->References;
}

// What an object takes with it when its last reference goes.
void letGoWith(objectHeader* gone);

template <class Interface>
ULONG STDMETHODCALLTYPE releaseObject(Interface* self) {
  auto* it = static_cast<object<Interface>*>(self);
  ULONG left = --it->References;
  if (left == 0) {
    recordCall({"released", it->Name});
    letGoWith(headerOf(it));
    it->lpVtbl = reinterpret_cast<decltype(it->lpVtbl)>(deadVtbl);
  }
  return left;
}

// A slot the program is not expected to call records itself and fails.
template <const char* Name, std::size_t Slot>
HRESULT STDMETHODCALLTYPE unexpectedSlot(void*) {
  recordCall({"unexpected", Name, number(static_cast<long long>(Slot))});
  return E_NOTIMPL;
}

template <const char* Name, class Vtbl, std::size_t... Slots>
void fillUnexpected(Vtbl& vtbl, std::index_sequence<Slots...>) {
  auto** slots = reinterpret_cast<void**>(&vtbl);
  ((slots[Slots] == nullptr
        ? void(slots[Slots] = reinterpret_cast<void*>(&unexpectedSlot<Name, Slots>))
        : void()),
   ...);
}

template <const char* Name, class Vtbl>
const Vtbl* completed(Vtbl vtbl) {
  fillUnexpected<Name>(vtbl, std::make_index_sequence<sizeof(Vtbl) / sizeof(void*)>{});
  return new Vtbl(vtbl);
}

template <class Made>
Made* track(Made* it) {
  madeObjects.push_back(headerOf(it));
  return it;
}

template <class Interface>
Interface* make(const typename std::remove_pointer<decltype(Interface::lpVtbl)>::type* vtbl,
                const char* name) {
  auto* it = new object<Interface>();
  it->lpVtbl = vtbl;
  it->Name = name;
  it->Browser = currentBrowser;
  return track(it);
}

void reportWhatIsStillHeld();

}  // namespace webview2Double
