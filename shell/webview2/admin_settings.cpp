// The administrator's settings on Windows: Group Policy's keys, the
// machine's before the user's value by value, and the machine default the
// per-machine installer wrote.
#include "shell/admin_settings.h"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/registry.h"
#include "platform/wide_text.h"

namespace {

constexpr const wchar_t* policyKey = L"Software\\Policies\\Corvane";
constexpr const wchar_t* machineKey = L"Software\\Corvane";

template <class Read>
auto machineThenUser(Read read) -> decltype(read(HKEY_LOCAL_MACHINE)) {
  auto value = read(HKEY_LOCAL_MACHINE);
  return value ? value : read(HKEY_CURRENT_USER);
}

std::optional<std::wstring> policyServer(HKEY root) {
  return registryText(root, policyKey, 0, L"Server");
}

std::optional<DWORD> policyLock(HKEY root) {
  return registryNumber(root, policyKey, 0, L"LockServer");
}

}  // namespace

adminSettings readAdminSettings() {
  adminSettings admin;
  admin.Policy.Server = fromWide(machineThenUser(policyServer).value_or(std::wstring()));
  admin.Policy.LockServer = machineThenUser(policyLock).value_or(0) == 1;
  admin.MachineDefault =
      fromWide(registryText(HKEY_LOCAL_MACHINE, machineKey, 0, L"DefaultServer").value_or(L""));
  return admin;
}
