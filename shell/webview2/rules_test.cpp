#include "shell/webview2/rules.h"

#include <gtest/gtest.h>

#include <string>

TEST(webview2_rules_test, centred_origin_rounds_down) {
  struct testCase {
    int Screen;
    int Window;
    int Origin;
  };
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
