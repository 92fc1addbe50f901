#include "settings/policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct choiceCase {
  const char* label;
  serverPolicy policy;
  std::string stored;
  std::string machineDefault;
  std::string builtInDefault;
  std::string expected;
  bool locked;
  std::size_t ignored;  // log lines for rejected administrator addresses
};

}  // namespace

TEST(policy_test, which_address_wins) {
  const std::string stored = "https://mine.example";
  const std::string built = "https://vendor.example";
  const std::vector<choiceCase> cases = {
      {"nothing anywhere", {}, "", "", "", "", false, 0},
      {"built-in default only", {}, "", "", built, built, false, 0},
      {"stored over the built-in default", {}, stored, "", built, stored, false, 0},
      {"machine default over the built-in one",
       {},
       "",
       "erp.example/app/",
       built,
       "https://erp.example/app",
       false,
       0},
      {"stored over the machine default",
       {},
       stored,
       "https://erp.example",
       built,
       stored,
       false,
       0},
      {"policy without lock over the machine default",
       {"policy.example", false},
       "",
       "https://erp.example",
       built,
       "https://policy.example",
       false,
       0},
      {"stored over the policy without lock",
       {"policy.example", false},
       stored,
       "",
       built,
       stored,
       false,
       0},
      {"policy with lock over the stored address",
       {" http://policy.example:8080/a/ ", true},
       stored,
       "https://erp.example",
       built,
       "http://policy.example:8080/a",
       true,
       0},
      {"a lock without an address locks nothing", {"", true}, stored, "", built, stored, false, 0},
      {"a rejected locked policy is ignored",
       {"http://bad host", true},
       stored,
       "",
       built,
       stored,
       false,
       1},
      {"a rejected policy falls to the machine default",
       {"   ", false},
       "",
       "erp.example",
       built,
       "https://erp.example",
       false,
       1},
      {"a rejected machine default falls to the built-in one",
       {},
       "",
       "http://",
       built,
       built,
       false,
       1},
      {"both rejected, each logged", {"http://a b", true}, "", "http://", "", "", false, 2},
      {"the stored address is used unchanged",
       {"policy.example", false},
       "https://Mine.example/",
       "",
       "",
       "https://Mine.example/",
       false,
       0},
  };
  for (const choiceCase& c : cases) {
    SCOPED_TRACE(c.label);
    serverChoice choice = chooseServer(c.policy, c.stored, c.machineDefault, c.builtInDefault);
    EXPECT_EQ(choice.Server, c.expected);
    EXPECT_EQ(choice.Locked, c.locked);
    EXPECT_EQ(choice.Ignored.size(), c.ignored);
  }
}

TEST(policy_test, rejected_address_is_named_in_its_log_line) {
  serverChoice choice = chooseServer({"http://bad host", true}, "", "", "");
  ASSERT_EQ(choice.Ignored.size(), 1u);
  EXPECT_EQ(choice.Ignored[0],
            "the administrator's server address is not valid and is ignored: \"http://bad host\"");
}

TEST(policy_test, policy_file_text) {
  struct fileCase {
    std::string text;
    std::string server;
    bool lock;
    std::string error;  // empty: read
  };
  const std::vector<fileCase> cases = {
      {R"({"server": "erp.example", "lockServer": true})", "erp.example", true, ""},
      {R"({"server": "erp.example"})", "erp.example", false, ""},
      {R"({"lockServer": false, "server": "x"})", "x", false, ""},
      {R"({"server": "x", "comment": [1, 2], "newerSetting": {}})", "x", false, ""},
      {"{}", "", false, ""},
      {R"({"Server": "x", "LOCKSERVER": true})", "x", true, ""},
      {"", "", false, "not well-formed JSON: "},
      {R"({"server": "x", "lockServer": true)", "", false, "not well-formed JSON: "},
      {R"(["server", "x"])", "", false, "not a JSON object"},
      {R"({"server": 5, "lockServer": true})", "", false, "\"server\" is not a string"},
      {R"({"server": "x", "lockServer": 1})", "", false, "\"lockServer\" is not true or false"},
      {R"({"server": "x", "lockServer": "true"})", "", false,
       "\"lockServer\" is not true or false"},
      {R"({"server": "a", "server": "b"})", "", false, "\"server\" is given more than once"},
      {R"({"lockServer": true, "lockserver": false})", "", false,
       "\"lockServer\" is given more than once"},
      {R"({"server": "a\u0000b", "lockServer": true})", "", false, "\"server\" holds NUL"},
  };
  for (const fileCase& c : cases) {
    SCOPED_TRACE(c.text);
    policyRead read = policyFromJson(c.text);
    EXPECT_EQ(read.Policy.Server, c.server);
    EXPECT_EQ(read.Policy.LockServer, c.lock);
    if (c.error.empty()) {
      EXPECT_EQ(read.Error, "");
    } else {
      EXPECT_EQ(read.Error.substr(0, c.error.size()), c.error);
    }
  }
}

TEST(policy_test, policy_file_location) {
  EXPECT_EQ(policyFilePath("", false), "/etc/corvane/policy.json");
  EXPECT_EQ(policyFilePath("/tmp/p.json", false), "/tmp/p.json");
  // The variable never takes the place of the machine's own file.
  EXPECT_EQ(policyFilePath("/tmp/p.json", true), "/etc/corvane/policy.json");
  EXPECT_EQ(policyFilePath("", true), "/etc/corvane/policy.json");
}
