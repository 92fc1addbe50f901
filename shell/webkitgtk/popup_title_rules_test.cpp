#include "shell/webkitgtk/popup_title_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PopupTitle, the_origin_of_the_shown_document_comes_before_the_pages_title) {
  const struct {
    const char* Address;
    const char* PageTitle;
    const char* Expected;
  } cases[] = {
      {"http://ads.example/signin?next=/", "Corvane", "http://ads.example — Corvane"},
      {"https://Login.Example.COM:443/a", "登录 / Sign in",
       "https://login.example.com — 登录 / Sign in"},
      {"http://127.0.0.1:8080/p", "", "http://127.0.0.1:8080 — Corvane"},
      {"https://user:secret@ads.example/", "x", "https://ads.example — x"},
      {"http://xn--caf-dma.example/", "café", "http://xn--caf-dma.example — café"},
      {"blob:https://ads.example/0b1c-77", "", "https://ads.example — Corvane"},
      {"about:blank", "Sign in", "about:blank — Sign in"},
      {"about:blank?https://erp.example/", "", "about:blank — Corvane"},
      {"", "", "about:blank — Corvane"},
      {"data:text/html,<title>erp.example</title>", "", "data: — Corvane"},
      // A title cannot reorder the line or start another.
      {"http://ads.example/", "a\u202Eb\nc", "http://ads.example — ab c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    EXPECT_EQ(popupTitle(c.Address, "", c.PageTitle, "Corvane"), c.Expected);
  }
}

TEST(PopupTitle, a_long_host_loses_its_start_and_keeps_the_domain_someone_registered) {
  const std::string longHost =
      "erp.corp.example.com.aaaaaaaaaaaaaaaaaaaa.verifyverifyverify.attacker.test";
  const std::string title =
      popupTitle("http://" + longHost + ":8080/auth", "attacker.test", "登录 / Sign in", "Corvane");
  EXPECT_TRUE(title.starts_with("http://…")) << title;
  EXPECT_NE(title.find("attacker.test:8080 — 登录 / Sign in"), std::string::npos) << title;
  EXPECT_EQ(title.find("erp.corp"), std::string::npos) << title;
  // Registered under a suffix of two labels: kept whole.
  EXPECT_EQ(
      shownOrigin("https://" + std::string(60, 'a') + ".shop.example.co.uk/", "example.co.uk"),
      "https://…" + std::string(28, 'a') + ".shop.example.co.uk");
}

}  // namespace
