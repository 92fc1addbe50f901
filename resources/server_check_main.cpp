// server_check.dll: the per-machine installer's custom action CheckServer
// (corvane.wxs). It runs before anything is installed, so a refused SERVER
// stops the installation with nothing changed; the registry value itself is
// written, and removed again on uninstall, by Windows Installer's own
// Registry table.
#include <windows.h>
// After windows.h, which they need.
#include <msi.h>
#include <msiquery.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/wide_text.h"
#include "resources/machine_default.h"

namespace {

// The property the Registry table writes as DefaultServer.
constexpr const wchar_t* machineServerProperty = L"CORVANEMACHINESERVER";

std::optional<std::wstring> property(MSIHANDLE install, const wchar_t* name) {
  wchar_t none[1] = L"";
  DWORD length = 0;
  UINT result = MsiGetPropertyW(install, name, none, &length);
  if (result == ERROR_SUCCESS) return std::wstring();
  if (result != ERROR_MORE_DATA) return std::nullopt;
  std::vector<wchar_t> buffer(length + 1, L'\0');
  length = static_cast<DWORD>(buffer.size());
  if (MsiGetPropertyW(install, name, buffer.data(), &length) != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(buffer.data(), length);
}

// UTF-8 of a property, or nothing when it is not valid UTF-16: a lone
// surrogate would become U+FFFD, an address nobody gave.
std::optional<std::string> utf8Property(MSIHANDLE install, const wchar_t* name) {
  std::optional<std::wstring> wide = property(install, name);
  if (!wide) return std::nullopt;
  std::string text = fromWide(*wide);
  if (toWide(text) != wide) return std::nullopt;
  return text;
}

// The text goes in as field 1 of "[1]": a message's own text is formatted,
// and an address may hold brackets.
void tellInstaller(MSIHANDLE install, const std::string& line, bool isError) {
  MSIHANDLE record = MsiCreateRecord(1);
  if (record == 0) return;
  MsiRecordSetStringW(record, 0, L"[1]");
  MsiRecordSetStringW(record, 1, toWide(line).value_or(L"Corvane: (a line with NUL)").c_str());
  INSTALLMESSAGE kind =
      isError ? INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR) : INSTALLMESSAGE_INFO;
  MsiProcessMessage(install, kind, record);
  MsiCloseHandle(record);
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall CheckServer(MSIHANDLE install) {
  std::optional<std::string> given = utf8Property(install, L"SERVER");
  std::optional<std::string> found = utf8Property(install, machineServerProperty);
  if (!given) {
    tellInstaller(install, "Corvane: the SERVER property cannot be read", true);
    return ERROR_INSTALL_FAILURE;
  }
  machineDefault result = machineDefaultFor(*given, found.value_or(std::string()));
  if (!result.Log.empty()) tellInstaller(install, result.Log, result.Refused);
  if (result.Refused) return ERROR_INSTALL_FAILURE;
  std::wstring address = toWide(result.Address).value_or(std::wstring());
  if (MsiSetPropertyW(install, machineServerProperty, address.c_str()) != ERROR_SUCCESS) {
    tellInstaller(install, "Corvane: the machine default cannot be set", true);
    return ERROR_INSTALL_FAILURE;
  }
  return ERROR_SUCCESS;
}
