#include "shell/webview2/loader.h"

#include <vector>

#include "shell/webview2/rules.h"

namespace {

using namespace webview2;

// Edge Update client ids, in the order Microsoft's loader searches them:
// WebView2 Runtime, Beta, Dev, Canary, internal.
constexpr const wchar_t* channelClientIds[] = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
    L"{BE59E8FD-089A-411B-A3B0-051D9E417818}"};

template <class Entry>
Entry entryOf(HMODULE module, const char* name) {
  // Through void(*)(): the one function type every function pointer may pass.
  return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The runtime's version folder as Edge Update records it, or "".
std::wstring versionFolderFromRegistry(HKEY root, const wchar_t* clientId) {
  std::wstring keyPath = std::wstring(L"Software\\Microsoft\\EdgeUpdate\\ClientState\\") + clientId;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return std::wstring();
  std::wstring folder;
  DWORD bytes = 0;
  if (RegGetValueW(key, nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
          ERROR_SUCCESS &&
      bytes >= sizeof(wchar_t)) {
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(key, nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes) ==
        ERROR_SUCCESS)
      folder = buffer.data();
  }
  RegCloseKey(key);
  return folder;
}

std::wstring lastPathElement(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

bool isFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Calls the runtime found in one version folder; false when that folder
// holds no usable runtime, so the search goes on.
bool tryRuntimeFolder(const std::wstring& folder, const wchar_t* userDataFolder,
                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                      HRESULT& result) {
  if (folder.empty() || !runtimeVersionAccepted(lastPathElement(folder))) return false;
  std::wstring clientDll = folder;
  if (clientDll.back() != L'\\') clientDll += L'\\';
  clientDll += L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  if (!isFile(clientDll)) return false;
  HMODULE module = LoadLibraryW(clientDll.c_str());
  if (module == nullptr) return false;
  auto entry = entryOf<createEnvironmentInternalEntry>(
      module, "CreateWebViewEnvironmentWithOptionsInternal");
  if (entry == nullptr) return false;
  // Runtime kind 0: found by the installed-runtime search. The module stays
  // loaded for the whole run; the environment lives in it.
  result = entry(true, 0, userDataFolder, nullptr, handler);
  return true;
}

HRESULT startInstalledRuntime(const wchar_t* userDataFolder,
                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  for (const wchar_t* clientId : channelClientIds) {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      HRESULT result = S_OK;
      if (tryRuntimeFolder(versionFolderFromRegistry(root, clientId), userDataFolder, handler,
                           result))
        return result;
    }
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

}  // namespace

environmentStart startEnvironment(
    const wchar_t* userDataFolder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // The application folder and System32 only: a WebView2Loader.dll planted
  // in the current folder or on PATH is never loaded.
  HMODULE loader = LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (loader == nullptr) return {startInstalledRuntime(userDataFolder, handler), std::string()};
  auto entry = entryOf<createEnvironmentEntry>(loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (entry == nullptr)
    return {E_NOINTERFACE,
            "WebView2Loader.dll has no entry CreateCoreWebView2EnvironmentWithOptions"};
  return {entry(nullptr, userDataFolder, nullptr, handler), std::string()};
}
