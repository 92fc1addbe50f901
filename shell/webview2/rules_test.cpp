/*
 * Table tests for the rules of the Windows host: each case gives an input and its expected result,
 * and SCOPED_TRACE names the failing case. The last two tests drive the timers with explicit
 * millisecond stamps, so no clock is read.
 */
#include "shell/webview2/rules.h"

#include <gtest/gtest.h>

#include <string>

TEST(webview2_rules_test, centred_origin_rounds_down) {
  struct testCase {
    int Screen;
    int Window;
    int Origin;
  };
  // Odd differences show the rounding: 1919 - 1360 = 559 gives 279, and 1279 - 1360 = -81 gives
  // -41, not -40.
  const testCase cases[] = {
      {1920, 1360, 280}, {1919, 1360, 279}, {1280, 1360, -40}, {800, 860, -30},
      {1279, 1360, -41}, {1359, 1360, -1},  {1360, 1360, 0},   {0, 1360, -680},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Screen) + " - " + std::to_string(c.Window));
    EXPECT_EQ(centredOrigin(c.Screen, c.Window), c.Origin);
  }
}

TEST(webview2_rules_test, runtime_version_folder) {
  struct testCase {
    const wchar_t* Name;
    bool Accepted;
  };
  const testCase cases[] = {
      {L"131.0.2903.146", true},     {L"86.0.616.0", true},    {L"86.0.617.0", true},
      {L"87.0.0.0", true},           {L"86.0.615.99", false},  {L"85.9.9999.9", false},
      {L"86.0.616", false},          {L"86.0.616.0.1", false}, {L"86..616.0", false},
      {L"86.0.616.", false},         {L".86.0.616", false},    {L"", false},
      {L"86.0.616.0 ", false},       {L"v86.0.616.0", false},  {L"Application", false},
      {L"99999999999.0.0.0", false},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name, c.Name + std::wstring(c.Name).size()));
    EXPECT_EQ(runtimeVersionAccepted(c.Name), c.Accepted);
  }
}

namespace {

// Non-ASCII characters become '?', which is enough to label a case in the trace.
std::string narrow(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace

TEST(webview2_rules_test, release_channel_preference) {
  struct testCase {
    const wchar_t* Text;
    bool LeastStableFirst;
  };
  // "01" passes because the text is read as a number; "10" and the 20-digit case fail once the
  // value is past 1.
  const testCase cases[] = {
      {L"1", true},   {L"01", true},  {L"0", false},   {L"", false},
      {L"10", false}, {L"2", false},  {L" 1", false},  {L"1 ", false},
      {L"-1", false}, {L"+1", false}, {L"one", false}, {L"99999999999999999999", false},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(narrow(c.Text));
    EXPECT_EQ(leastStableChannelFirst(c.Text), c.LeastStableFirst);
  }
}

TEST(webview2_rules_test, browser_folder_from_an_administrator) {
  struct testCase {
    std::wstring Folder;
    bool Usable;
    bool InsideEdge;
  };
  // The two long cases sit at the limit: "C:\" plus 32764 characters is 32767, the longest path
  // allowed, while one more character is refused.
  const testCase cases[] = {
      {L"C:\\WebView2\\131.0.2903.146", true, false},
      {L"c:/WebView2/Fixed", true, false},
      {L"\\\\server\\share\\WebView2", true, false},
      {L"Runtime\\Fixed", true, false},
      {L"..\\Runtime", true, false},
      {L"\\Runtime", true, false},
      {L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\131.0.2903.146", true, true},
      {L"C:/program files/microsoft/EDGE/application/131.0.2903.146", true, true},
      {L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\131.0.2903.146", true,
       false},
      {L"C:\\Edge\\Application", true, false},  // only a folder inside it
      {L"", false, false},
      {L"C:", false, false},
      {L"C:runtime", false, false},
      {L"C:\\Web\nView2", false, false},
      {L"C:\\Web\tView2", false, false},
      {std::wstring(L"C:\\") + std::wstring(32765, L'a'), false, false},
      {std::wstring(L"C:\\") + std::wstring(32764, L'a'), true, false},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(narrow(c.Folder.substr(0, 80)));
    EXPECT_EQ(browserFolderUsable(c.Folder), c.Usable);
    EXPECT_EQ(insideEdgeBrowserFolder(c.Folder), c.InsideEdge);
  }
}

TEST(webview2_rules_test, runtime_library_in_a_folder) {
  struct testCase {
    const wchar_t* Folder;
    const wchar_t* Library;
  };
  const wchar_t* program = L"D:\\Apps\\Corvane";
  // Relative folders are joined to the program folder with a backslash; a folder's trailing
  // separator is kept as given, so "Runtime/" keeps its slash.
  const testCase cases[] = {
      {L"C:\\Fixed\\131.0.2903.146",
       L"C:\\Fixed\\131.0.2903.146\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
      {L"C:\\Fixed\\", L"C:\\Fixed\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
      {L"\\\\server\\share", L"\\\\server\\share\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
      {L"Runtime", L"D:\\Apps\\Corvane\\Runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
      {L"..\\Runtime/",
       L"D:\\Apps\\Corvane\\..\\Runtime/EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(narrow(c.Folder));
    EXPECT_EQ(runtimeLibraryIn(c.Folder, program), c.Library);
  }
}

TEST(webview2_rules_test, recent_events_count_within_their_span) {
  recentEvents exits;
  EXPECT_EQ(exits.add(1000, 60000), 1);
  EXPECT_EQ(exits.add(30000, 60000), 2);
  // 60999 - 1000 is 59999, still under the span, so all three count.
  EXPECT_EQ(exits.add(60999, 60000), 3);
  // The first is a minute old now; the others still count.
  EXPECT_EQ(exits.add(61000, 60000), 3);
  // Every earlier exit is more than a minute old by now, so only this one counts.
  EXPECT_EQ(exits.add(200000, 60000), 1);
  exits.clear();
  // After clear nothing earlier counts, whatever its age.
  EXPECT_EQ(exits.add(200001, 60000), 1);
}

TEST(webview2_rules_test, unresponsive_spell_asks_after_its_length) {
  // Asks after a 10-second spell; reports more than 20 seconds apart start a new spell.
  unresponsiveWatch watch(10000, 20000);
  struct step {
    unsigned long long At;
    bool Ask;
  };
  // Reports every few seconds; a silence longer than the gap starts over.
  const step steps[] = {{5000, false},  {9000, false},  {14999, false}, {15000, true},
                        {60000, false}, {65000, false}, {70000, true}};
  // 15000 - 5000 reaches 10000 and asks; 60000 follows a 45-second silence, so a new spell starts
  // there and asks at 70000.
  for (const step& s : steps) {
    SCOPED_TRACE(s.At);
    EXPECT_EQ(watch.reported(s.At), s.Ask);
  }
  // Waiting counts the spell again from the answer.
  watch.waited(70000);
  // The spell now runs from 70000, so 75000 is 5 seconds in and 80000 reaches 10.
  EXPECT_FALSE(watch.reported(75000));
  EXPECT_TRUE(watch.reported(80000));
  watch.clear();
  // After clear, the next report starts a fresh spell at 81000.
  EXPECT_FALSE(watch.reported(81000));
}
