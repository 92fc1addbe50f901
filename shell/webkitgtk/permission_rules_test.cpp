/*
 * Checks the rules of permission_rules without a display: the origin's name, the question and
 * title texts with their joiners and details, the cleaning and escaping of notification bodies and
 * titles, the mapping of query names, what permissionMemory answers and lists, and how
 * pendingQuestions groups requests.
 */
#include "shell/webkitgtk/permission_rules.h"

#include <gtest/gtest.h>

namespace {

using kind = permissionKind;

// Only the empty origin gets the replacement text; any other string comes back unchanged.
TEST(PermissionOrigin, a_page_without_an_origin_is_called_this_page) {
  EXPECT_EQ(originText(""), "此页面 / this page");
  EXPECT_EQ(originText("http://127.0.0.1:8080"), "http://127.0.0.1:8080");
}

// Each kind alone, camera with microphone in either order as one phrase, other pairs joined, a
// detail in brackets or dropped with them when empty, and no kinds read as unknown.
TEST(PermissionQuestion, every_kind_reads_chinese_first_then_english) {
  struct questionCase {
    permissionQuestion Question;
    const char* Text;
  };
  const questionCase cases[] = {
      {{{kind::notifications}, ""}, "此网站想要显示通知。\nThis site wants to show notifications."},
      {{{kind::geolocation}, ""},
       "此网站想要获取你的位置。\nThis site wants to know your location."},
      {{{kind::camera}, ""}, "此网站想要使用你的摄像头。\nThis site wants to use your camera."},
      {{{kind::microphone}, ""},
       "此网站想要使用你的麦克风。\nThis site wants to use your microphone."},
      {{{kind::camera, kind::microphone}, ""},
       "此网站想要使用你的摄像头和麦克风。\nThis site wants to use your camera and microphone."},
      {{{kind::microphone, kind::camera}, ""},
       "此网站想要使用你的摄像头和麦克风。\nThis site wants to use your camera and microphone."},
      {{{kind::screen, kind::microphone}, ""},
       "此网站想要共享你的屏幕并使用你的麦克风。\n"
       "This site wants to share your screen and use your microphone."},
      {{{kind::clipboardRead}, ""},
       "此网站想要读取你的剪贴板。\nThis site wants to read your clipboard."},
      {{{kind::deviceInfo}, ""},
       "此网站想要查看你的摄像头和麦克风列表。\n"
       "This site wants to see the list of your cameras and microphones."},
      {{{kind::pointerLock}, ""},
       "此网站想要锁定并隐藏鼠标指针。\nThis site wants to lock and hide your mouse pointer."},
      {{{kind::mediaKeys}, "org.w3.clearkey"},
       "此网站想要播放受保护的媒体内容（org.w3.clearkey）。\n"
       "This site wants to play protected media (org.w3.clearkey)."},
      {{{kind::mediaKeys}, ""},
       "此网站想要播放受保护的媒体内容。\nThis site wants to play protected media."},
      {{{kind::websiteData}, "ads.example"},
       "此网站想要让 ads.example 在此网站上使用它的 Cookie 和网站数据。\n"
       "This site wants to let ads.example use its cookies and site data on this site."},
      {{{kind::mediaPlugins}, "H.264 decoder"},
       "此网站想要安装播放媒体所需的插件（H.264 decoder）。\n"
       "This site wants to install the plugins needed to play media (H.264 decoder)."},
      {{{kind::unknown}, "WebKitNewPermissionRequest"},
       "此网站想要使用一项浏览器功能（WebKitNewPermissionRequest）。\n"
       "This site wants to use a browser feature (WebKitNewPermissionRequest)."},
      {{{kind::unknown}, ""},
       "此网站想要使用一项浏览器功能。\nThis site wants to use a browser feature."},
      {{{}, ""}, "此网站想要使用一项浏览器功能。\nThis site wants to use a browser feature."},
      // What the page named stays on its line.
      {{{kind::websiteData}, "a.example\nThis site wants nothing."},
       "此网站想要让 a.example This site wants nothing. 在此网站上使用它的 Cookie 和网站数据。\n"
       "This site wants to let a.example This site wants nothing. use its cookies and site data "
       "on this site."},
  };
  // The expected text names the case that failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(questionText(c.Question), c.Text);
  }
}

TEST(PermissionQuestion, the_title_names_the_kinds) {
  EXPECT_EQ(dialogTitle({{kind::notifications}, ""}), "通知权限 / Notification permission");
  EXPECT_EQ(dialogTitle({{kind::geolocation}, ""}), "位置权限 / Location permission");
  // The second name of the English title is lower-cased after the joiner.
  EXPECT_EQ(dialogTitle({{kind::camera, kind::microphone}, ""}),
            "摄像头和麦克风权限 / Camera and microphone permission");
  EXPECT_EQ(dialogTitle({{kind::clipboardRead}, ""}), "剪贴板权限 / Clipboard permission");
  EXPECT_EQ(dialogTitle({{kind::unknown}, "WebKitNewPermissionRequest"}),
            "浏览器功能权限 / Browser feature permission");
  // No kinds gives the unknown kind's title, as does unknown with a detail.
  EXPECT_EQ(dialogTitle({{}, ""}), "浏览器功能权限 / Browser feature permission");
}

TEST(PermissionQuestion, a_notification_body_keeps_its_lines_and_is_escaped_for_markup) {
  struct bodyCase {
    const char* Label;
    std::string Text;
    bool Markup;
    std::string Body;
  };
  // A plain service gets the text unchanged; a markup service gets angle brackets, ampersands and
  // both quotes escaped, an existing entity escaped again. The label's control and bidi characters
  // are dropped, the carriage return of "\r\n" turns to a space, and the line separator becomes a
  // newline.
  const bodyCase cases[] = {
      {"plain service", "<b>5 new</b> & more\nsecond line", false,
       "<b>5 new</b> & more\nsecond line"},
      {"markup service", "<b>5 new</b> & more\nsecond line", true,
       "&lt;b&gt;5 new&lt;/b&gt; &amp; more\nsecond line"},
      {"a link", "<a href=\"file:///etc\">x</a>", true,
       "&lt;a href=&quot;file:///etc&quot;&gt;x&lt;/a&gt;"},
      {"an image", "<img src='x'/>", true, "&lt;img src=&#39;x&#39;/&gt;"},
      {"an entity already", "&amp;", true, "&amp;amp;"},
      {"controls and bidi",
       "a\x1b\xe2\x80\xae"
       "b\r\nc",
       false, "ab \nc"},
      {"line separator",
       "a\xe2\x80\xa8"
       "b",
       false, "a\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(notificationBody(c.Text, c.Markup), c.Body);
  }
  // Cut before escaping: an escape is never cut in half.
  EXPECT_EQ(notificationBody("<<<<<<", true, 4), "&lt;…");
  // A long plain body comes out at exactly the default 2000 bytes.
  EXPECT_EQ(notificationBody(std::string(5000, 'x'), false).size(), 2000u);
}

// The title as the body: escaped for a service that reads markup, and one
// line without controls or bidirectional overrides for every service.
TEST(DesktopNotification, title_reaches_the_user_as_text) {
  // The last case drops the bidi override and turns the newline into a space, so the title stays
  // one line.
  const struct {
    std::string Text;
    bool Markup;
    std::string Title;
  } cases[] = {
      {"<b>Bank</b> & <a href=\"x\">you</a>", true,
       "&lt;b&gt;Bank&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;you&lt;/a&gt;"},
      {"<b>Bank</b>", false, "<b>Bank</b>"},
      {"pay\xe2\x80\xae"
       "lmth.exe\nnow",
       true, "paylmth.exe now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(notificationTitle(c.Text, c.Markup), c.Title);
  }
}

// Names are matched exactly: case counts, and names with no kind of ours, as well as the empty
// name, are unknown.
TEST(PermissionQuestion, query_names_map_to_kinds) {
  EXPECT_EQ(kindOfPermissionName("notifications"), kind::notifications);
  EXPECT_EQ(kindOfPermissionName("push"), kind::notifications);
  EXPECT_EQ(kindOfPermissionName("geolocation"), kind::geolocation);
  EXPECT_EQ(kindOfPermissionName("camera"), kind::camera);
  EXPECT_EQ(kindOfPermissionName("microphone"), kind::microphone);
  EXPECT_EQ(kindOfPermissionName("display-capture"), kind::screen);
  EXPECT_EQ(kindOfPermissionName("clipboard-read"), kind::clipboardRead);
  EXPECT_EQ(kindOfPermissionName("Geolocation"), kind::unknown);
  EXPECT_EQ(kindOfPermissionName("screen-wake-lock"), kind::unknown);
  EXPECT_EQ(kindOfPermissionName(""), kind::unknown);
}

TEST(PermissionMemory, an_answer_holds_for_its_origin_kind_and_detail_only) {
  const std::string site = "http://127.0.0.1:8080";
  const std::string other = "http://localhost:8080";
  permissionMemory memory;
  const permissionQuestion notifications{{kind::notifications}, ""};
  const permissionQuestion geolocation{{kind::geolocation}, ""};
  // Nothing remembered: no answer.
  EXPECT_EQ(memory.answerFor(site, notifications), std::nullopt);

  memory.remember(site, notifications, true);
  memory.remember(site, geolocation, false);
  EXPECT_EQ(memory.answerFor(site, notifications), true);
  EXPECT_EQ(memory.answerFor(site, geolocation), false);
  // Answers are per origin and per kind: another origin or another kind is asked.
  EXPECT_EQ(memory.answerFor(other, notifications), std::nullopt);
  EXPECT_EQ(memory.answerFor(site, {{kind::camera}, ""}), std::nullopt);

  // What was allowed names the embedded site.
  memory.remember(site, {{kind::websiteData}, "a.example"}, true);
  EXPECT_EQ(memory.answerFor(site, {{kind::websiteData}, "a.example"}), true);
  // The detail is part of the answer: another embedded site is asked again.
  EXPECT_EQ(memory.answerFor(site, {{kind::websiteData}, "b.example"}), std::nullopt);

  // A later answer replaces the earlier one.
  memory.remember(site, notifications, false);
  // The later answer replaces the earlier one.
  EXPECT_EQ(memory.answerFor(site, notifications), false);
}

TEST(PermissionMemory, a_question_of_several_kinds_needs_every_one) {
  const std::string site = "https://meet.example";
  permissionMemory memory;
  const permissionQuestion both{{kind::camera, kind::microphone}, ""};
  memory.remember(site, {{kind::camera}, ""}, true);
  // Camera allowed, microphone unanswered: the pair is asked.
  EXPECT_EQ(memory.answerFor(site, both), std::nullopt);
  memory.remember(site, {{kind::microphone}, ""}, false);
  // A refused microphone refuses the pair although the camera was allowed.
  EXPECT_EQ(memory.answerFor(site, both), false);

  permissionMemory allowedBoth;
  // Remembering the pair stores each kind, so questions for either kind alone are answered as
  // well.
  allowedBoth.remember(site, both, true);
  EXPECT_EQ(allowedBoth.answerFor(site, both), true);
  EXPECT_EQ(allowedBoth.answerFor(site, {{kind::camera}, ""}), true);
  EXPECT_EQ(allowedBoth.answerFor(site, {{kind::microphone}, ""}), true);
}

TEST(PermissionMemory, a_page_without_an_origin_is_asked_every_time) {
  permissionMemory memory;
  // An answer for an empty origin is dropped, so it is neither given back nor listed.
  memory.remember("", {{kind::notifications}, ""}, true);
  EXPECT_EQ(memory.answerFor("", {{kind::notifications}, ""}), std::nullopt);
  EXPECT_TRUE(memory.originsAnswered(kind::notifications, true).empty());
}

TEST(PermissionMemory, the_origins_of_one_answer_are_listed) {
  permissionMemory memory;
  memory.remember("http://a.example", {{kind::notifications}, ""}, true);
  memory.remember("http://b.example", {{kind::notifications}, ""}, false);
  memory.remember("http://c.example", {{kind::notifications}, ""}, true);
  memory.remember("http://d.example", {{kind::geolocation}, ""}, true);
  // Origins come out sorted by the map, and only those with that answer for that kind.
  EXPECT_EQ(memory.originsAnswered(kind::notifications, true),
            (std::vector<std::string>{"http://a.example", "http://c.example"}));
  EXPECT_EQ(memory.originsAnswered(kind::notifications, false),
            (std::vector<std::string>{"http://b.example"}));
}

TEST(PendingQuestions, the_same_question_asked_again_waits_for_the_open_dialog) {
  const std::string site = "http://127.0.0.1:8080";
  pendingQuestions pending;
  const permissionQuestion notifications{{kind::notifications}, ""};
  // The first request opens the dialog; the same question again joins it.
  EXPECT_FALSE(pending.join(site, notifications, 1));
  EXPECT_TRUE(pending.join(site, notifications, 2));
  // Another kind, another origin or another detail is a dialog of its own.
  EXPECT_FALSE(pending.join(site, {{kind::geolocation}, ""}, 3));
  EXPECT_FALSE(pending.join("http://localhost:8080", notifications, 4));
  EXPECT_FALSE(pending.join(site, {{kind::websiteData}, "a.example"}, 5));
  EXPECT_FALSE(pending.join(site, {{kind::websiteData}, "b.example"}, 6));
  // Request 7 joins the first dialog despite the ones opened between.
  EXPECT_TRUE(pending.join(site, notifications, 7));

  // The waiters come back in the order they joined.
  EXPECT_EQ(pending.finish(site, notifications), (std::vector<unsigned long>{1, 2, 7}));
  EXPECT_EQ(pending.finish(site, {{kind::geolocation}, ""}), (std::vector<unsigned long>{3}));
  // Answered: the next request opens a dialog again.
  EXPECT_TRUE(pending.finish(site, notifications).empty());
  EXPECT_FALSE(pending.join(site, notifications, 8));
}

}  // namespace
