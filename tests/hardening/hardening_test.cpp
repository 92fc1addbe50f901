// Hostile sizes and floods through the public functions: a clear outcome,
// never a crash or a stack overflow.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/bridge.h"
#include "bridge/scripts.h"
#include "settings/settings.h"
#include "tests/fake_host.h"

namespace fs = std::filesystem;

namespace {

class hardening_test : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable array; root
    // keeps the folder it made.
    char pattern[] = "/tmp/corvane-hardening-XXXXXX";
    root = mkdtemp(pattern);
    // The settings test writes its config.json under this folder, so each test reads and writes
    // only its own temporary files.
    setenv("APPDATA", root.c_str(), 1);
    settings.Server = "http://127.0.0.1:8000";
    registerPageBridge(window.Bridge, settings, "linux");
    // Registering the bridge may record events; clearing them makes every count in a test start at
    // zero.
    window.Events.clear();
  }
  void TearDown() override { fs::remove_all(root); }

  // The message as the host hands it over; returns what was logged.
  std::string receive(const std::string& text) {
    // The bridge's log goes to stderr, so it is captured here and returned for the tests to
    // search.
    testing::internal::CaptureStderr();
    handleWebMessage(window.Bridge,
                     webMessage{text, "http://127.0.0.1:8000/app", std::nullopt, ""});
    return testing::internal::GetCapturedStderr();
  }

  std::string root;
  fakeHost window;
  config settings;
};

std::size_t countOf(const std::vector<hostEvent>& events, const std::string& operation) {
  std::size_t found = 0;
  for (const hostEvent& event : events) found += event.Operation == operation;
  return found;
}

}  // namespace

TEST_F(hardening_test, a_huge_settings_file_means_the_default) {
  fs::create_directories(fs::path(root) / "CorvaneApp");
  {
    std::ofstream file(fs::path(root) / "CorvaneApp" / "config.json", std::ios::binary);
    // 100 << 20 is 104,857,600 'a' bytes after an opening quote, with no closing quote or brace;
    // the block ends before loadConfig so the stream is flushed and closed.
    file << "{\"server\": \"" << std::string(100 << 20, 'a');  // 100 MB, never closed
  }
  EXPECT_EQ(loadConfig(), builtInDefaultServer());
  {
    std::ofstream file(fs::path(root) / "CorvaneApp" / "config.json", std::ios::binary);
    // A million open brackets and nothing else must also fall back to the default rather than
    // exhaust the stack.
    file << std::string(1000000, '[');
  }
  EXPECT_EQ(loadConfig(), builtInDefaultServer());
}

TEST_F(hardening_test, deep_and_huge_call_messages_are_refused_or_answered) {
  // A million '[' inside params goes far past the 1000 levels named in the expected log.
  std::string deep = "{\"id\": 1, \"method\": \"x\", \"params\": [" + std::string(1000000, '[');
  std::string logged = receive(deep);
  EXPECT_NE(logged.find("invalid RPC message: nesting deeper than 1000 levels"), std::string::npos);

  // 50 << 20 is 52,428,800 'p' bytes in a string that is never closed, so reading ends inside it.
  std::string cut = "{\"id\": 2, \"method\": \"x\", \"params\": [\"" + std::string(50 << 20, 'p');
  logged = receive(cut);
  EXPECT_NE(logged.find("invalid RPC message: unexpected end of input in string"),
            std::string::npos);

  std::string big =
      "{\"id\": 3, \"method\": \"unknown\", \"params\": [\"" + std::string(50 << 20, 'p') + "\"]}";
  receive(big);
  // Replies run only when the fake host's loop is pumped, so no runScript event exists before
  // this.
  window.pump();
  // Each of the three messages is echoed, refused or not, but only id 3 is a whole call and gets a
  // reply.
  ASSERT_EQ(countOf(window.Events, "postWebMessage"), 3u);  // every message echoed
  ASSERT_EQ(countOf(window.Events, "runScript"), 1u);       // only the valid one answered
  EXPECT_EQ(window.Events.back().Text, successReplyScript(3, "null"));
}

// 10,000 messages back to back, valid and invalid mixed with large arguments:
// each valid call answered exactly once, in order.
TEST_F(hardening_test, a_flood_answers_every_valid_call_once_in_order) {
  const std::string large(1 << 20, 'L');
  std::vector<std::string> expectedReplies;
  testing::internal::CaptureStderr();
  for (int id = 1; id <= 10000; ++id) {
    std::string number = std::to_string(id);
    std::string text;
    // By id % 5: 0 answers false, 1 answers null, 2 and most of 4 get no reply, 3 fails, and ids
    // 4, 1004, …, 9004 answer null, so 6010 replies are expected.
    switch (id % 5) {
      case 0:
        text = "{\"id\": " + number + ", \"method\": \"qvSaveServer\", \"params\": [\"\"]}";
        expectedReplies.push_back(successReplyScript(id, "false"));
        break;
      case 1:
        text = "{\"id\": " + number + ", \"method\": \"nothing\", \"params\": []}";
        expectedReplies.push_back(successReplyScript(id, "null"));
        break;
      case 2:
        text = "{\"id\": " + number + ", oops";
        break;
      case 3:
        text = "{\"id\": " + number + ", \"method\": \"qvSaveServer\", \"params\": [1, 2]}";
        expectedReplies.push_back(failureReplyScript(id, "function arguments mismatch"));
        break;
      case 4:
        if (id % 1000 == 4) {
          text =
              "{\"id\": " + number + ", \"method\": \"unknown\", \"params\": [\"" + large + "\"]}";
          expectedReplies.push_back(successReplyScript(id, "null"));
        } else {
          text = "[" + number + "]";  // not an object
        }
        break;
    }
    handleWebMessage(window.Bridge, webMessage{text, "http://127.0.0.1:8000/", std::nullopt, ""});
    // Pumping every 97 messages makes replies run between later messages, so order is checked
    // across partial pumps.
    if (id % 97 == 0) window.pump();  // the loop gets a turn now and then
  }
  window.pump();
  testing::internal::GetCapturedStderr();

  std::vector<std::string> replies;
  for (const hostEvent& event : window.Events) {
    if (event.Operation == "runScript") replies.push_back(*event.Text);
  }
  EXPECT_EQ(countOf(window.Events, "postWebMessage"), 10000u);
  ASSERT_EQ(replies.size(), expectedReplies.size());
  for (std::size_t i = 0; i < replies.size(); ++i) ASSERT_EQ(replies[i], expectedReplies[i]) << i;
  // No call here stored an address, so the one set in SetUp stays.
  EXPECT_EQ(settings.Server, "http://127.0.0.1:8000");
}
