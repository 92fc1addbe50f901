#include "tests/wine/webview2_double_auditor.h"

#include <windows.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace webview2Double {

int deliveryDepth = 0;

std::vector<heldHandler>& heldHandlers = *new std::vector<heldHandler>();

std::vector<objectHeader*>& madeObjects = *new std::vector<objectHeader*>();

namespace {

void CDECL exitHandlersRun() {
  if (deliveryDepth > 0) record({"exitInsideCallback"});
}

// The references the host still holds on a handler the double keeps.
ULONG hostReferences(IUnknown* handler) {
  handler->AddRef();
  return handler->Release() - 1;
}

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE deadSlot(void* self) {
  record({Slot == 2 ? "overReleased" : "usedAfterRelease", headerOf(self)->Name,
          number(static_cast<long long>(Slot))});
  return Slot == 1 || Slot == 2 ? 0 : E_UNEXPECTED;
}

template <std::size_t... Slots>
const void* const* deadVtblOf(std::index_sequence<Slots...>) {
  static const void* const slots[] = {reinterpret_cast<const void*>(&deadSlot<Slots>)...};
  return slots;
}

}  // namespace

// Registered in the C runtime's own table, the one exit() runs and
// ExitProcess does not.
void watchExitHandlers() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  using atexitEntry = int(CDECL*)(void(CDECL*)());
  HMODULE runtime = GetModuleHandleW(L"msvcrt.dll");
  auto entry = reinterpret_cast<atexitEntry>(
      reinterpret_cast<void (*)()>(GetProcAddress(runtime, "atexit")));
  if (entry == nullptr || entry(exitHandlersRun) != 0) record({"noExitWatch"});
}

void checkDetached(IUnknown* handler, const char* name) {
  if (hostReferences(handler) > 0) record({"handlerStillAttached", name});
}

// The largest interface here, ICoreWebView2_14, has 109 slots.
const void* const* deadVtbl = deadVtblOf(std::make_index_sequence<112>{});

// At the end of the process: whatever is still held was never let go.
void reportWhatIsStillHeld() {
  for (objectHeader* it : madeObjects)
    if (it->References > 0) record({"leaked", it->Name, number(it->References)});
  for (const heldHandler& held : heldHandlers) record({"handlerNotReleased", held.Name});
}

}  // namespace webview2Double

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID processEnds) {
  // Only at the end of the process: everything should have been let go.
  if (reason == DLL_PROCESS_DETACH && processEnds != nullptr && webview2Double::uiThread != 0)
    webview2Double::reportWhatIsStillHeld();
  return TRUE;
}
