// The Windows primitives of the core under Wine: settings saves (racing
// copies of this program, leftovers, attributes) and host name conversion.
// CORVANE_CHECK_APPDATA names the data folder's base (Wine resets APPDATA);
// each command reports one JSON line.
//
//   platform_check.exe saves COUNT ADDRESS   saves the address COUNT times
//   platform_check.exe race ROUNDS SAVES     each round: this program and a
//                                            copy of it save SAVES times at once
//   platform_check.exe leftovers             a save among leftover temporary files
//   platform_check.exe attributes ATTRS      a save over a file with these attributes
//   platform_check.exe hosts FILE            senderAllowed for each "server<TAB>page" line
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/platform.h"
#include "base/temporary_names.h"
#include "base/utf.h"
#include "bridge/sender.h"
#include "settings/settings.h"
#include "tests/wine/json_text.h"

namespace {

std::string utf8(const wchar_t* text) {
  std::wstring_view view(text);
  return utf16ToUtf8(std::u16string(view.begin(), view.end()));
}

std::wstring wide(const std::string& text) {
  std::u16string converted = utf8ToUtf16(text).first;
  return std::wstring(converted.begin(), converted.end());
}

void report(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string settingsFile() { return dataDir() + "\\config.json"; }

// Names in the data folder besides config.json.
std::vector<std::string> strayNames() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide(dataDir() + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = utf8(found.cFileName);
    if (name != "." && name != ".." && name != "config.json") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::string jsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& item : items) out += (out.size() > 1 ? "," : "") + jsonText(item);
  return out + "]";
}

HANDLE startCopy(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

int saves(int count, const std::string& address) {
  // A copy started by "race" waits until both may begin.
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\corvane-race-ready");
  HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, L"Local\\corvane-race-go");
  bool racing = ready != nullptr && go != nullptr;
  if (racing) {
    SetEvent(ready);
    WaitForSingleObject(go, 60000);
  }
  for (int i = 0; i < count; ++i) saveConfig(address);
  if (!racing) report("{\"saves\":" + std::to_string(count) + "}");
  return 0;
}

int race(int rounds, int count) {
  const std::string mine = "http://a";
  const std::string theirs = "http://" + std::string(3000, 'b');
  HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, L"Local\\corvane-race-ready");
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"Local\\corvane-race-go");
  int invalid = 0, failedStarts = 0, strayRounds = 0;
  std::string firstInvalid;
  std::vector<std::string> firstStray;
  for (int round = 0; round < rounds; ++round) {
    ResetEvent(go);
    HANDLE copy = startCopy(L"saves " + std::to_wstring(count) + L" " + wide(theirs));
    if (copy == nullptr || WaitForSingleObject(ready, 60000) != WAIT_OBJECT_0) {
      ++failedStarts;
      continue;
    }
    SetEvent(go);
    for (int i = 0; i < count; ++i) saveConfig(mine);
    WaitForSingleObject(copy, 60000);
    CloseHandle(copy);
    std::string bytes = readWholeFile(settingsFile()).first;
    if (bytes != settingsText(mine) && bytes != settingsText(theirs)) {
      if (invalid++ == 0) firstInvalid = bytes.substr(0, 80);
    }
    std::vector<std::string> stray = strayNames();
    if (!stray.empty() && strayRounds++ == 0) firstStray = stray;
  }
  report("{\"rounds\":" + std::to_string(rounds) + ",\"invalid\":" + std::to_string(invalid) +
         ",\"firstInvalid\":" + jsonText(firstInvalid) + ",\"failedStarts\":" +
         std::to_string(failedStarts) + ",\"strayRounds\":" + std::to_string(strayRounds) +
         ",\"firstStray\":" + jsonList(firstStray) + "}");
  return 0;
}

void writeFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// Temporary files of this running process, of one that has ended and of
// earlier versions' fixed name, then a save.
int leftovers() {
  saveConfig("http://192.0.2.7");
  HANDLE ended = startCopy(L"saves 0 x");
  WaitForSingleObject(ended, 60000);
  DWORD endedId = GetProcessId(ended);
  CloseHandle(ended);
  std::string running = temporaryFileName("config.json", GetCurrentProcessId(), 7);
  std::string gone = temporaryFileName("config.json", endedId, 7);
  for (const std::string& name : {running, gone, std::string("config.json.tmp")})
    writeFile(dataDir() + "\\" + name, "partial");
  saveConfig("http://192.0.2.8");
  report("{\"running\":" + jsonText(running) + ",\"ended\":" + jsonText(gone) +
         ",\"left\":" + jsonList(strayNames()) + ",\"server\":" + jsonText(loadConfig()) + "}");
  return 0;
}

int attributes(DWORD wanted) {
  saveConfig("http://192.0.2.7");
  std::wstring file = wide(settingsFile());
  SetFileAttributesW(file.c_str(), wanted);
  DWORD before = GetFileAttributesW(file.c_str());
  saveConfig("http://192.0.2.8");
  DWORD after = GetFileAttributesW(file.c_str());
  report("{\"before\":" + std::to_string(before) + ",\"after\":" + std::to_string(after) +
         ",\"server\":" + jsonText(loadConfig()) + ",\"left\":" + jsonList(strayNames()) + "}");
  return 0;
}

int hosts(const std::string& path) {
  std::string text = readWholeFile(path).first;
  std::string answers = "[";
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    bool allowed = senderAllowed(line.substr(tab + 1), line.substr(0, tab));
    answers += std::string(answers.size() > 1 ? "," : "") + (allowed ? "true" : "false");
  }
  report(answers + "]");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Wine gives every process the prefix's own APPDATA; the driver's comes in
  // under another name.
  wchar_t appData[32768];
  DWORD length = GetEnvironmentVariableW(L"CORVANE_CHECK_APPDATA", appData, 32768);
  if (length > 0 && length < 32768) SetEnvironmentVariableW(L"APPDATA", appData);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(argv[i]));
  if (args.size() == 3 && args[0] == "saves") return saves(std::stoi(args[1]), args[2]);
  if (args.size() == 3 && args[0] == "race") return race(std::stoi(args[1]), std::stoi(args[2]));
  if (args.size() == 1 && args[0] == "leftovers") return leftovers();
  if (args.size() == 2 && args[0] == "attributes")
    return attributes(static_cast<DWORD>(std::stoul(args[1])));
  if (args.size() == 2 && args[0] == "hosts") return hosts(args[1]);
  std::fputs("usage: platform_check.exe saves|race|leftovers|attributes|hosts ...\n", stderr);
  return 2;
}
