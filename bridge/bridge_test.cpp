#include "bridge/bridge.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/page_function.h"
#include "bridge/scripts.h"
#include "settings/settings.h"
#include "setup_page/setup_page.h"
#include "tests/fake_host.h"

namespace fs = std::filesystem;

namespace {

hostEvent echo(std::optional<std::string> text) { return {"postWebMessage", std::move(text)}; }
hostEvent runs(std::string script) { return {"runScript", std::move(script)}; }
hostEvent navigates(std::string url) { return {"navigate", std::move(url)}; }
hostEvent shows(std::string html) { return {"showPageText", std::move(html)}; }

// The log's messages, without their date and time prefix.
std::vector<std::string> logMessages(const std::string& captured) {
  std::vector<std::string> messages;
  std::istringstream lines(captured);
  for (std::string line; std::getline(lines, line);) {
    messages.push_back(line.size() >= 20 ? line.substr(20) : "<short line> " + line);
  }
  return messages;
}

const std::string startServer = "https://alpha.example";

// A registered bridge on a fake host, with a fresh APPDATA for the settings file.
class bridge_test : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-bridge-XXXXXX";
    root = mkdtemp(pattern);
    setenv("APPDATA", root.c_str(), 1);
    settings.Server = startServer;
    registerPageBridge(window.Bridge, settings, "windows");
    window.Events.clear();
  }
  void TearDown() override { fs::remove_all(root); }

  // Hands a message to the bridge as the host's message event does, and
  // returns what it logged.
  // By default from a page of the stored server.
  std::vector<std::string> receive(std::optional<std::string> text,
                                   std::string source = startServer + "/app") {
    testing::internal::CaptureStderr();
    handleWebMessage(window.Bridge,
                     webMessage{std::move(text), std::move(source), std::nullopt, ""});
    return logMessages(testing::internal::GetCapturedStderr());
  }

  bool settingsFileExists() const { return fs::exists(fs::path(root) / "CorvaneApp/config.json"); }
  std::string settingsFile() const {
    std::ifstream in(fs::path(root) / "CorvaneApp/config.json", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string root;
  fakeHost window;
  config settings;
};

}  // namespace

TEST(bridge_registration_test, two_functions_then_the_marker) {
  fakeHost window;
  config settings{"https://alpha.example"};
  registerPageBridge(window.Bridge, settings, "windows");
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{
                               {"addDocumentCreationScript", bindingScript("qvSaveServer")},
                               {"addDocumentCreationScript", bindingScript("qvChangeServer")},
                               {"addDocumentCreationScript", markerScript("windows")},
                           }));
  ASSERT_EQ(window.Bridge.Functions.size(), 2u);
  EXPECT_EQ(window.Bridge.Functions["qvSaveServer"].ParameterCount, 1u);
  EXPECT_FALSE(window.Bridge.Functions["qvSaveServer"].Collecting);
  EXPECT_EQ(window.Bridge.Functions["qvChangeServer"].ParameterCount, 0u);
  EXPECT_FALSE(window.Bridge.Functions["qvChangeServer"].Collecting);
  EXPECT_EQ(window.Bridge.Settings, &settings);
  EXPECT_EQ(window.pendingThreadMessages(), 0u);  // registration queues nothing
}

// Popups get no page functions and no marker: every script of the bridge
// stands aside where the host's popup test holds.
TEST(bridge_registration_test, scripts_stand_aside_in_the_hosts_popups) {
  fakeHost window;
  window.PopupTest = "window.opener";
  config settings{"https://alpha.example"};
  registerPageBridge(window.Bridge, settings, "linux");
  registerPageFunction(window.Bridge, "f", makePageFunction([] {}));
  auto guarded = [](const std::string& script) {
    return hostEvent{"addDocumentCreationScript", "if (!(window.opener)) {\n" + script + "\n}"};
  };
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{
                               guarded(bindingScript("qvSaveServer")),
                               guarded(bindingScript("qvChangeServer")),
                               guarded(markerScript("linux")),
                               guarded(bindingScript("f")),
                           }));
}

TEST(bridge_registration_test, a_later_registration_replaces_the_handler) {
  fakeHost window;
  registerPageFunction(window.Bridge, "f", makePageFunction([] { return std::int64_t{1}; }));
  registerPageFunction(window.Bridge, "f", makePageFunction([] { return std::int64_t{2}; }));
  // As a page of the shell's own: no server is registered here.
  std::string key = newShellPageKey(window.Bridge);
  handleWebMessage(window.Bridge,
                   {R"({"id":4,"method":"f","page":")" + key + "\"}", "", std::nullopt, ""});
  window.pump();
  EXPECT_EQ(window.Events.back(), runs("window._rpc[4].resolve(2); window._rpc[4] = undefined"));
  EXPECT_EQ(window.Events.front(), hostEvent({"addDocumentCreationScript", bindingScript("f")}));
}

TEST_F(bridge_test, save_stores_navigates_then_replies) {
  const std::string message =
      R"({"id":1,"method":"qvSaveServer","params":[" 192.0.2.7:8000/app/ "]})";
  EXPECT_EQ(receive(message), std::vector<std::string>());
  // Nothing but the echo runs inside the message event.
  EXPECT_EQ(window.Events, std::vector<hostEvent>{echo(message)});
  EXPECT_EQ(settings.Server, "https://192.0.2.7:8000/app");
  EXPECT_EQ(settingsFile(), settingsText("https://192.0.2.7:8000/app"));
  window.pump();
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{
                               echo(message),
                               navigates("https://192.0.2.7:8000/app"),
                               runs("window._rpc[1].resolve(true); window._rpc[1] = undefined"),
                           }));
}

TEST_F(bridge_test, save_goes_on_when_the_file_cannot_be_written) {
  std::ofstream(fs::path(root) / "CorvaneApp") << "a file where the folder would be";
  const std::string message = R"({"id":2,"method":"qvSaveServer","params":["http://beta:8000"]})";
  receive(message);
  window.pump();
  EXPECT_EQ(settings.Server, "http://beta:8000");
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{
                               echo(message),
                               navigates("http://beta:8000"),
                               runs("window._rpc[2].resolve(true); window._rpc[2] = undefined"),
                           }));
}

TEST_F(bridge_test, save_calls_that_change_nothing) {
  const std::string mismatch =
      "window._rpc[3].reject(\"function arguments mismatch\"); window._rpc[3] = undefined";
  const std::string resolvedFalse = "window._rpc[3].resolve(false); window._rpc[3] = undefined";
  struct row {
    std::string params;
    std::string reply;
  };
  const row rows[] = {
      {R"([""])", resolvedFalse},
      {R"(["   "])", resolvedFalse},
      {"[\"\xE3\x80\x80\"]", resolvedFalse},
      {R"(["http://my alpha"])", resolvedFalse},
      {R"(["http://192.0.2.7:80a"])", resolvedFalse},
      {R"(["http://192.0.2.7/a%00b"])", resolvedFalse},
      {"[null]", resolvedFalse},  // undefined in the page
      {"[]", mismatch},
      {R"(["alpha","beta"])", mismatch},
      {"[8000]",
       "window._rpc[3].reject(\"json: cannot store a number in a text\"); window._rpc[3] = "
       "undefined"},
      {"[true]",
       "window._rpc[3].reject(\"json: cannot store a boolean in a text\"); window._rpc[3] = "
       "undefined"},
      {R"([["alpha"]])",
       "window._rpc[3].reject(\"json: cannot store an array in a text\"); window._rpc[3] = "
       "undefined"},
      {R"([{"server":"alpha"}])",
       "window._rpc[3].reject(\"json: cannot store an object in a text\"); window._rpc[3] = "
       "undefined"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.params);
    window.Events.clear();
    const std::string message = R"({"id":3,"method":"qvSaveServer","params":)" + r.params + "}";
    EXPECT_EQ(receive(message), std::vector<std::string>());
    window.pump();
    EXPECT_EQ(window.Events, (std::vector<hostEvent>{echo(message), runs(r.reply)}));
    EXPECT_EQ(settings.Server, startServer);
    EXPECT_FALSE(settingsFileExists());
  }
}

TEST_F(bridge_test, change_server_shows_the_setup_page) {
  const std::string message = R"({"id":1,"method":"qvChangeServer","params":[]})";
  receive(message);
  window.pump();
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{
                               echo(message),
                               shows(setupPage(startServer, "")),
                               runs("window._rpc[1].resolve(null); window._rpc[1] = undefined"),
                           }));
}

TEST_F(bridge_test, change_server_with_an_argument_is_refused) {
  for (const std::string params : {"[null]", R"(["https://beta"])", "[1]"}) {
    SCOPED_TRACE(params);
    window.Events.clear();
    const std::string message = R"({"id":7,"method":"qvChangeServer","params":)" + params + "}";
    receive(message);
    window.pump();
    EXPECT_EQ(window.Events,
              (std::vector<hostEvent>{
                  echo(message),
                  runs("window._rpc[7].reject(\"function arguments mismatch\"); window._rpc[7] = "
                       "undefined"),
              }));
  }
}

TEST_F(bridge_test, change_server_reads_the_address_when_its_action_runs) {
  const std::string change = R"({"id":1,"method":"qvChangeServer"})";
  const std::string save = R"({"id":2,"method":"qvSaveServer","params":["beta.example"]})";
  receive(change);
  receive(save);
  window.pump();
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{
                               echo(change),
                               echo(save),
                               shows(setupPage("https://beta.example", "")),
                               runs("window._rpc[1].resolve(null); window._rpc[1] = undefined"),
                               navigates("https://beta.example"),
                               runs("window._rpc[2].resolve(true); window._rpc[2] = undefined"),
                           }));
}

TEST_F(bridge_test, the_hosts_way_back_is_the_same_action_without_a_reply) {
  queueChangeServer(window.Bridge);
  settings.Server = "https://beta.example";  // read when the action runs
  window.pump();
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{shows(setupPage("https://beta.example", ""))}));
  EXPECT_FALSE(settingsFileExists());
}

TEST_F(bridge_test, a_locked_server_is_neither_saved_nor_left) {
  window.Bridge.ServerLocked = true;
  const std::string save = R"({"id":1,"method":"qvSaveServer","params":["beta.example"]})";
  const std::string change = R"({"id":2,"method":"qvChangeServer"})";
  EXPECT_EQ(receive(save), std::vector<std::string>{
                               "the administrator set the server: qvSaveServer stores nothing"});
  EXPECT_EQ(receive(change), std::vector<std::string>{
                                 "the administrator set the server: the setup page is not shown"});
  testing::internal::CaptureStderr();
  queueChangeServer(window.Bridge);
  EXPECT_EQ(logMessages(testing::internal::GetCapturedStderr()).size(), 1u);
  window.pump();
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{
                               echo(save),
                               echo(change),
                               runs("window._rpc[1].resolve(false); window._rpc[1] = undefined"),
                               runs("window._rpc[2].resolve(null); window._rpc[2] = undefined"),
                           }));
  EXPECT_EQ(settings.Server, startServer);
  EXPECT_FALSE(settingsFileExists());
}

TEST(bridge_unregistered_test, the_way_back_asked_for_before_registration_reads_the_record_later) {
  fakeHost window;
  config settings;
  settings.Server = "https://alpha.example";
  queueChangeServer(window.Bridge);
  registerPageBridge(window.Bridge, settings, "windows");
  window.Events.clear();
  window.pump();
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{shows(setupPage("https://alpha.example", ""))}));

  fakeHost bare;
  queueChangeServer(bare.Bridge);
  bare.pump();
  EXPECT_EQ(bare.Events, (std::vector<hostEvent>{shows(setupPage("", ""))}));
}

TEST_F(bridge_test, calls_without_a_handler_resolve_with_null) {
  struct row {
    std::string message;
    std::string reply;
  };
  const row rows[] = {
      {R"({"id":5,"method":"qvNoSuchFunction","params":[1,2]})",
       "window._rpc[5].resolve(null); window._rpc[5] = undefined"},
      {R"({"id":6,"method":"qvsaveserver","params":["alpha"]})",
       "window._rpc[6].resolve(null); window._rpc[6] = undefined"},
      {"null", "window._rpc[0].resolve(null); window._rpc[0] = undefined"},
      {"{}", "window._rpc[0].resolve(null); window._rpc[0] = undefined"},
      {R"({"id":9223372036854775807,"method":"x"})",
       "window._rpc[9223372036854775807].resolve(null); window._rpc[9223372036854775807] = "
       "undefined"},
      {R"({"id":-9223372036854775808,"method":"x"})",
       "window._rpc[-9223372036854775808].resolve(null); window._rpc[-9223372036854775808] = "
       "undefined"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    window.Events.clear();
    EXPECT_EQ(receive(r.message), std::vector<std::string>());
    window.pump();
    EXPECT_EQ(window.Events, (std::vector<hostEvent>{echo(r.message), runs(r.reply)}));
  }
  EXPECT_EQ(settings.Server, startServer);
  EXPECT_FALSE(settingsFileExists());
}

TEST_F(bridge_test, invalid_messages_are_logged_and_echoed_without_reply) {
  struct row {
    std::optional<std::string> text;
    std::string logged;
  };
  const row rows[] = {
      {std::nullopt, "invalid RPC message: unexpected end of input at offset 0"},
      {"", "invalid RPC message: unexpected end of input at offset 0"},
      {"qvSaveServer(alpha)",
       "invalid RPC message: invalid character looking for the beginning of a value at offset 0"},
      {R"(["qvSaveServer","alpha"])",
       "invalid RPC message: a call message must be an object, not an array"},
      {R"({"id":1,"method":"qvSaveServer","params":["alpha"]} x)",
       "invalid RPC message: invalid character after the top-level value at offset 52"},
      {R"({"id":1.5,"method":"qvSaveServer","params":["alpha"]})",
       "invalid RPC message: id must be an integer without a fraction or an exponent at offset 6"},
      {R"({"id":9223372036854775808,"method":"qvSaveServer","params":["alpha"]})",
       "invalid RPC message: id is outside the signed 64-bit range at offset 6"},
      {R"({"id":-9223372036854775809,"method":"x"})",
       "invalid RPC message: id is outside the signed 64-bit range at offset 6"},
      {R"({"id":1,"method":"qvSaveServer","params":"alpha"})",
       "invalid RPC message: params must be an array, not a string at offset 41"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.logged);
    window.Events.clear();
    EXPECT_EQ(receive(r.text), std::vector<std::string>{r.logged});
    EXPECT_EQ(window.pump(), 0);
    EXPECT_EQ(window.Events, std::vector<hostEvent>{echo(r.text)});
  }
  EXPECT_EQ(settings.Server, startServer);
  EXPECT_FALSE(settingsFileExists());
}

TEST_F(bridge_test, replies_run_in_call_order) {
  const std::string messages[] = {
      R"({"id":1,"method":"qvChangeServer","params":[]})",
      R"({"id":2,"method":"qvSaveServer","params":[""]})",
      R"({"id":3,"method":"unknown"})",
      R"({"id":4,"method":"qvSaveServer"})",
  };
  for (const std::string& message : messages) receive(message);
  window.pump();
  EXPECT_EQ(window.Events,
            (std::vector<hostEvent>{
                echo(messages[0]),
                echo(messages[1]),
                echo(messages[2]),
                echo(messages[3]),
                shows(setupPage(startServer, "")),
                runs("window._rpc[1].resolve(null); window._rpc[1] = undefined"),
                runs("window._rpc[2].resolve(false); window._rpc[2] = undefined"),
                runs("window._rpc[3].resolve(null); window._rpc[3] = undefined"),
                runs("window._rpc[4].reject(\"function arguments mismatch\"); window._rpc[4] = "
                     "undefined"),
            }));
}

TEST_F(bridge_test, actions_queued_when_the_loop_ends_never_run) {
  const std::string message = R"({"id":1,"method":"qvSaveServer","params":["beta"]})";
  window.destroy();  // the quit message is ahead of the dispatch queue's wakes
  receive(message);
  window.run();
  EXPECT_FALSE(window.TimedOut);
  EXPECT_EQ(window.Events, std::vector<hostEvent>{echo(message)});
  EXPECT_EQ(window.Bridge.Actions.size(),
            2u);  // the navigation and the reply, dropped with the host
}

TEST_F(bridge_test, the_loop_runs_what_was_queued_before_the_quit) {
  const std::string message = R"({"id":1,"method":"qvSaveServer","params":["beta"]})";
  receive(message);
  window.destroy();
  window.run();
  EXPECT_FALSE(window.TimedOut);
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{
                               echo(message),
                               navigates("https://beta"),
                               runs("window._rpc[1].resolve(true); window._rpc[1] = undefined"),
                           }));
}

TEST_F(bridge_test, only_the_setup_page_and_the_server_may_call) {
  const std::string refused =
      "window._rpc[1].reject(\"not allowed from this page\"); window._rpc[1] = undefined";
  const std::string change = R"({"id":1,"method":"qvChangeServer","params":[]})";
  const std::string save = R"({"id":1,"method":"qvSaveServer","params":["https://evil.example"]})";
  const std::string unknown = R"({"id":1,"method":"unknown"})";
  struct row {
    std::string source;
    std::string message;
    std::vector<std::string> logged;
    std::vector<hostEvent> events;
  };
  const row rows[] = {
      {"https://alpha.example/app?x=1",
       change,
       {},
       {echo(change), shows(setupPage(startServer, "")),
        runs("window._rpc[1].resolve(null); window._rpc[1] = undefined")}},
      {"https://ALPHA.example:8080/",
       change,
       {},
       {echo(change), shows(setupPage(startServer, "")),
        runs("window._rpc[1].resolve(null); window._rpc[1] = undefined")}},
      // The server's host over plain HTTP, the server being https://.
      {"http://alpha.example/",
       save,
       {"refused a page call from http://alpha.example"},
       {echo(save), runs(refused)}},
      // What document.open() gives any page: no page of the shell's own.
      {"about:blank", save, {"refused a page call from about:"}, {echo(save), runs(refused)}},
      {"https://evil.example/page?token=secret",
       save,
       {"refused a page call from https://evil.example"},
       {echo(save), runs(refused)}},
      {"https://evil.example:444/",
       change,
       {"refused a page call from https://evil.example:444"},
       {echo(change), runs(refused)}},
      {"https://alpha.example.evil.example/",
       unknown,
       {"refused a page call from https://alpha.example.evil.example"},
       {echo(unknown), runs(refused)}},
      {"data:text/html,hello",
       change,
       {"refused a page call from data:"},
       {echo(change), runs(refused)}},
      {"https://evil.example/",
       "{\"id\":1,",
       {"invalid RPC message: unexpected end of input in object at offset 8"},
       {echo("{\"id\":1,")}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.source + " " + r.message);
    window.Events.clear();
    EXPECT_EQ(receive(r.message, r.source), r.logged);
    window.pump();
    EXPECT_EQ(window.Events, r.events);
    EXPECT_EQ(settings.Server, startServer);
    EXPECT_FALSE(settingsFileExists());
  }
}

TEST_F(bridge_test, a_saved_server_becomes_the_admitted_host) {
  receive(R"({"id":1,"method":"qvSaveServer","params":["beta.example"]})");
  window.pump();
  window.Events.clear();
  const std::string change = R"({"id":2,"method":"qvChangeServer"})";
  EXPECT_EQ(receive(change, "https://beta.example/"), std::vector<std::string>());
  EXPECT_EQ(receive(change, "https://alpha.example/"),
            std::vector<std::string>{"refused a page call from https://alpha.example"});
  window.pump();
  EXPECT_EQ(window.Events,
            (std::vector<hostEvent>{
                echo(change),
                echo(change),
                shows(setupPage("https://beta.example", "")),
                runs("window._rpc[2].resolve(null); window._rpc[2] = undefined"),
                runs("window._rpc[2].reject(\"not allowed from this page\"); window._rpc[2] = "
                     "undefined"),
            }));
}

TEST(bridge_unregistered_test, without_a_server_only_the_setup_page_may_call) {
  fakeHost window;
  config settings;  // no address: the setup page is all there is
  registerPageBridge(window.Bridge, settings, "linux");
  EXPECT_EQ(window.Events.back(), hostEvent({"addDocumentCreationScript", markerScript("linux")}));
  window.Events.clear();
  showSetupPage(window.Bridge, "");
  const std::string key = window.Bridge.ShellPageKey;
  ASSERT_EQ(key.size(), 32u);
  EXPECT_NE(window.LastPageText.find("var key = \"" + key + "\";"), std::string::npos);
  const std::string change = R"({"id":1,"method":"qvChangeServer"})";
  const std::string keyed = R"({"id":1,"method":"qvChangeServer","page":")" + key + "\"}";
  testing::internal::CaptureStderr();
  handleWebMessage(window.Bridge, {change, "file:///tmp/page.html", std::nullopt, ""});
  handleWebMessage(window.Bridge, {change, "about:blank", std::nullopt, ""});
  handleWebMessage(window.Bridge, {keyed, "about:blank", "about:blank", ""});
  EXPECT_EQ(logMessages(testing::internal::GetCapturedStderr()),
            (std::vector<std::string>{"refused a page call from file://",
                                      "refused a page call from about:"}));
  window.pump();
  const std::string refused =
      "window._rpc[1].reject(\"not allowed from this page\"); window._rpc[1] = undefined";
  // The shell's page gets no echo: its key stays out of whatever is current.
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{
                               shows(setupPage("", "")),
                               echo(change),
                               echo(change),
                               runs(refused),
                               runs(refused),
                               shows(setupPage("", "")),
                               runs("window._rpc[1].resolve(null); window._rpc[1] = undefined"),
                           }));
}

// The shell's pages are known by the key of the showing on screen, never by
// the address a document reports.
TEST_F(bridge_test, a_shell_page_is_known_by_the_key_of_its_showing) {
  showSetupPage(window.Bridge, startServer);
  const std::string first = window.Bridge.ShellPageKey;
  showSetupPage(window.Bridge, startServer);
  const std::string shown = window.Bridge.ShellPageKey;
  ASSERT_EQ(shown.size(), 32u);
  EXPECT_NE(first, shown);
  auto save = [](const std::string& key) {
    return R"({"id":3,"method":"qvSaveServer","params":["beta.example"],"page":")" + key + "\"}";
  };
  const struct {
    std::string message;
    bool admitted;
  } rows[] = {
      {save(first), false},  // an earlier showing's
      {save(shown.substr(0, 31)), false},
      {save(shown + "0"), false},
      {R"({"id":3,"method":"qvSaveServer","params":["beta.example"],"page":5})", false},
      {R"({"id":3,"method":"qvSaveServer","params":["beta.example"],"PAGE":")" + shown + "\"}",
       true},
      {save(shown), true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.message);
    settings.Server = startServer;
    window.Events.clear();
    std::vector<std::string> logged = receive(r.message, "about:blank");
    EXPECT_EQ(logged.empty(), r.admitted) << (logged.empty() ? "" : logged[0]);
    EXPECT_EQ(settings.Server, r.admitted ? "https://beta.example" : startServer);
    window.pump();
    EXPECT_EQ(window.Events.front().Operation, r.admitted ? "navigate" : "postWebMessage");
  }
}

// Where the channel also tells what the document says of itself, both must
// be the server's: a document being replaced may call after the next one
// committed, and document.open() makes a page about:blank.
TEST_F(bridge_test, what_a_document_says_of_itself_only_narrows) {
  const std::string save = R"({"id":1,"method":"qvSaveServer","params":["beta.example"]})";
  const struct {
    std::string known;
    std::string reported;
    std::vector<std::string> logged;
  } rows[] = {
      {"https://alpha.example/a", "https://alpha.example/b", {}},
      {"https://alpha.example/a", "about:blank", {"refused a page call from about:"}},
      {"https://alpha.example/a",
       "https://evil.example/",
       {"refused a page call from https://evil.example"}},
      {"https://evil.example/",
       "https://alpha.example/a",
       {"refused a page call from https://evil.example"}},
      {"about:blank", "about:blank", {"refused a page call from about:"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.known + " / " + r.reported);
    settings.Server = startServer;
    testing::internal::CaptureStderr();
    handleWebMessage(window.Bridge, {save, r.known, r.reported, ""});
    EXPECT_EQ(logMessages(testing::internal::GetCapturedStderr()), r.logged);
    EXPECT_EQ(settings.Server, r.logged.empty() ? "https://beta.example" : startServer);
    window.pump();
  }
}

// Past a certificate the user let through, the server's own host is no
// better than plain HTTP: the same refusal; the shell's own pages still call.
TEST_F(bridge_test, a_host_whose_certificate_was_let_through_may_not_call) {
  const std::string save = R"({"id":1,"method":"qvSaveServer","params":["http://other.example"]})";
  noteCertificateLetThrough(window.Bridge, "https://ALPHA.example:8443/page");
  EXPECT_EQ(receive(save, startServer + "/app"),
            std::vector<std::string>{"refused a page call from https://alpha.example"});
  EXPECT_EQ(settings.Server, startServer);
  EXPECT_FALSE(settingsFileExists());
  showSetupPage(window.Bridge, startServer);
  const std::string keyed =
      R"({"id":2,"method":"qvSaveServer","params":["beta.example"],"page":")" +
      window.Bridge.ShellPageKey + "\"}";
  EXPECT_EQ(receive(keyed, "about:blank"), std::vector<std::string>());
  EXPECT_EQ(settings.Server, "https://beta.example");
}

// The echo and the reply go to the document that sent the message, and to no
// other: one that came after it, perhaps of another origin, must not read
// them. What is dropped is counted in one line, not one line each.
TEST_F(bridge_test, echo_and_reply_go_only_to_the_document_that_sent_the_message) {
  const std::string change = R"({"id":1,"method":"qvChangeServer"})";
  const std::string unknown = R"({"id":2,"method":"nothing","params":[]})";
  const std::string reply = "window._rpc[2].resolve(null); window._rpc[2] = undefined";
  window.Document = "server page";

  // The sender is on screen when the message comes, gone when the reply runs.
  auto sent = [&](const std::string& text, const std::string& document) {
    testing::internal::CaptureStderr();
    handleWebMessage(window.Bridge, webMessage{text, startServer + "/app", std::nullopt, document});
    return logMessages(testing::internal::GetCapturedStderr());
  };
  EXPECT_EQ(sent(unknown, "server page"), std::vector<std::string>());
  window.Document = "next page";
  window.pump();
  EXPECT_EQ(window.Events, std::vector<hostEvent>{echo(unknown)});

  // Gone already when the message comes: neither echo nor reply, and the
  // call itself is still answered as it would be.
  window.Events.clear();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(sent(change, "server page"), std::vector<std::string>());
  window.pump();
  EXPECT_EQ(window.Events, std::vector<hostEvent>(50, shows(setupPage(startServer, ""))));

  // Counted, and told when the document on screen speaks next.
  window.Events.clear();
  EXPECT_EQ(sent(unknown, "next page"),
            std::vector<std::string>{
                "dropped 101 echoes and replies: the document that sent the message had gone"});
  window.pump();
  EXPECT_EQ(window.Events, (std::vector<hostEvent>{echo(unknown), runs(reply)}));

  // The rest is told at the end of the run.
  sent(unknown, "an older page");
  testing::internal::CaptureStderr();
  logDroppedForGoneDocuments(window.Bridge);
  logDroppedForGoneDocuments(window.Bridge);
  EXPECT_EQ(logMessages(testing::internal::GetCapturedStderr()),
            std::vector<std::string>{
                "dropped 1 echoes and replies: the document that sent the message had gone"});
}
