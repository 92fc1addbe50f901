/*
 * Pins the exact bridge script texts that pages depend on. The channel and marker scripts are
 * checked in full. The binding script is checked as a name-dependent head plus one shared body.
 * The reply scripts are checked for ordinary and extreme ids and for error texts that need
 * escaping.
 */
#include "bridge/scripts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(scripts_test, channel_script) {
  EXPECT_EQ(channelScript(),
            "if (window.top === window) { "
            "window.external={invoke:s=>window.chrome.webview.postMessage(s)}; }");
}

TEST(scripts_test, marker_script) {
  EXPECT_EQ(markerScript("windows"),
            "if (window.top === window) { window.QVDesktop = {platform: \"windows\"}; }");
  EXPECT_EQ(markerScript("linux"),
            "if (window.top === window) { window.QVDesktop = {platform: \"linux\"}; }");
}

TEST(scripts_test, binding_script_begins_with_the_name_and_has_one_body) {
  struct row {
    std::string name;
    std::string head;
  };
  const row rows[] = {
      {"qvSaveServer", "(function() { var name = \"qvSaveServer\";"},
      {"qvChangeServer", "(function() { var name = \"qvChangeServer\";"},
      {"a\"b</script>", "(function() { var name = \"a\\\"b\\u003c/script\\u003e\";"},
  };
  std::string body;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string script = bindingScript(r.name);
    ASSERT_EQ(script.substr(0, r.head.size()), r.head);
    std::string rest = script.substr(r.head.size());
    // The first row's remainder becomes the body that the later rows are compared against.
    if (body.empty()) body = rest;
    EXPECT_EQ(rest, body);  // the same fixed body for every name
  }
  // The body ends by invoking the function it wraps.
  EXPECT_EQ(body.substr(body.size() - 4), "})()");
}

TEST(scripts_test, reply_scripts) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  struct row {
    std::int64_t id;
    bool failure;
    std::string payload;
    std::string script;
  };
  const row rows[] = {
      {1, false, "true", "window._rpc[1].resolve(true); window._rpc[1] = undefined"},
      {0, false, "null", "window._rpc[0].resolve(null); window._rpc[0] = undefined"},
      {-7, false, "false", "window._rpc[-7].resolve(false); window._rpc[-7] = undefined"},
      {highest, false, "null",
       "window._rpc[9223372036854775807].resolve(null); window._rpc[9223372036854775807] = "
       "undefined"},
      {lowest, false, "null",
       "window._rpc[-9223372036854775808].resolve(null); window._rpc[-9223372036854775808] = "
       "undefined"},
      {2, true, "function arguments mismatch",
       "window._rpc[2].reject(\"function arguments mismatch\"); window._rpc[2] = undefined"},
      {3, true, "say \"no\"\n</script>\xE2\x80\xA8",
       "window._rpc[3].reject(\"say \\\"no\\\"\\n\\u003c/script\\u003e\\u2028\"); "
       "window._rpc[3] = undefined"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.script);
    EXPECT_EQ(r.failure ? failureReplyScript(r.id, r.payload) : successReplyScript(r.id, r.payload),
              r.script);
  }
}
