#include "shell/webview2/loader.h"

#include <optional>
#include <vector>

#include "platform/registry.h"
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

constexpr DWORD longestPathCharacters = 32767;

// The runtime's version folder as Edge Update records it, or "".
std::wstring versionFolderFromRegistry(HKEY root, const wchar_t* clientId) {
  std::wstring keyPath = std::wstring(L"Software\\Microsoft\\EdgeUpdate\\ClientState\\") + clientId;
  return registryText(root, keyPath, KEY_WOW64_32KEY, L"EBWebView").value_or(std::wstring());
}

std::wstring programPath() {
  std::vector<wchar_t> path(MAX_PATH);
  while (path.size() <= longestPathCharacters) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) return std::wstring(path.data(), length);
    path.resize(path.size() * 2);
  }
  return std::wstring();
}

std::wstring folderOf(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

std::wstring fileNameOf(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// An environment variable's value; nothing when it is unset or empty.
std::optional<std::wstring> environmentText(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size <= 1 || size > longestPathCharacters + 1) return std::nullopt;
  std::vector<wchar_t> value(size, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  return std::wstring(value.data(), length);
}

// An override of WebView2's own: the environment variable first, else the
// policy value, in HKLM before HKCU, this program's file name before "*".
std::optional<std::wstring> webView2Override(const wchar_t* variable, const wchar_t* policy) {
  if (std::optional<std::wstring> value = environmentText(variable)) return value;
  std::wstring keyPath = std::wstring(L"Software\\Policies\\Microsoft\\Edge\\WebView2\\") + policy;
  std::wstring programName = fileNameOf(programPath());
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const std::wstring& valueName : {programName, std::wstring(L"*")}) {
      if (valueName.empty()) continue;
      std::optional<std::wstring> value = registryText(root, keyPath, 0, valueName.c_str());
      if (value && !value->empty()) return value;
    }
  }
  return std::nullopt;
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

// The runtime kinds the runtime's entry distinguishes.
constexpr std::int32_t installedRuntime = 0;  // found by the search
constexpr std::int32_t givenRuntime = 1;      // in a folder named by the caller or an override

// Calls the runtime library; false when it cannot be loaded or has no entry.
bool tryRuntimeLibrary(const std::wstring& library, std::int32_t runtimeKind,
                       const wchar_t* userDataFolder,
                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                       HRESULT& result) {
  if (!isFile(library)) return false;
  HMODULE module = LoadLibraryW(library.c_str());
  if (module == nullptr) return false;
  auto entry = entryOf<createEnvironmentInternalEntry>(
      module, "CreateWebViewEnvironmentWithOptionsInternal");
  if (entry == nullptr) return false;
  // The module stays loaded for the whole run; the environment lives in it.
  result = entry(true, runtimeKind, userDataFolder, nullptr, handler);
  return true;
}

// Calls the runtime found in one version folder; false when that folder
// holds no usable runtime, so the search goes on.
bool tryRuntimeFolder(const std::wstring& folder, const wchar_t* userDataFolder,
                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                      HRESULT& result) {
  if (folder.empty() || !runtimeVersionAccepted(lastPathElement(folder))) return false;
  return tryRuntimeLibrary(runtimeLibraryIn(folder, std::wstring()), installedRuntime,
                           userDataFolder, handler, result);
}

HRESULT startInstalledRuntime(const wchar_t* userDataFolder,
                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  std::vector<const wchar_t*> channels(std::begin(channelClientIds), std::end(channelClientIds));
  std::optional<std::wstring> preference =
      webView2Override(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"ReleaseChannelPreference");
  if (preference && leastStableChannelFirst(*preference))
    channels.assign(std::rbegin(channelClientIds), std::rend(channelClientIds));
  for (const wchar_t* clientId : channels) {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      HRESULT result = S_OK;
      if (tryRuntimeFolder(versionFolderFromRegistry(root, clientId), userDataFolder, handler,
                           result))
        return result;
    }
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// A folder an administrator named is the runtime, with no search after it.
HRESULT startGivenRuntime(const std::wstring& folder, const wchar_t* userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (insideEdgeBrowserFolder(folder)) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
  HRESULT result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (browserFolderUsable(folder))
    tryRuntimeLibrary(runtimeLibraryIn(folder, folderOf(programPath())), givenRuntime,
                      userDataFolder, handler, result);
  return result;
}

HRESULT startRuntime(const wchar_t* userDataFolder,
                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  std::optional<std::wstring> folder =
      webView2Override(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"BrowserExecutableFolder");
  if (folder) return startGivenRuntime(*folder, userDataFolder, handler);
  return startInstalledRuntime(userDataFolder, handler);
}

}  // namespace

environmentStart startEnvironment(
    const wchar_t* userDataFolder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // The application folder and System32 only: a WebView2Loader.dll planted
  // in the current folder or on PATH is never loaded.
  HMODULE loader = LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (loader == nullptr) return {startRuntime(userDataFolder, handler), std::string()};
  auto entry = entryOf<createEnvironmentEntry>(loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (entry == nullptr)
    return {E_NOINTERFACE,
            "WebView2Loader.dll has no entry CreateCoreWebView2EnvironmentWithOptions"};
  return {entry(nullptr, userDataFolder, nullptr, handler), std::string()};
}
