// What a page asks permission for, how the question reads, and the answers
// given so far in this run: plain text and plain values, so the rules are
// tested without a display.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

enum class permissionKind {
  notifications,
  geolocation,
  camera,
  microphone,
  screen,  // sharing the screen or a window
  clipboardRead,
  deviceInfo,  // the names of the cameras and microphones
  pointerLock,
  mediaKeys,     // a protected-media (DRM) system
  websiteData,   // an embedded site's own cookies and data
  mediaPlugins,  // installing what the engine lacks to play a medium
  unknown,
};

// One question as the dialog asks it: one or more kinds (a call for camera
// and microphone together is one question) and, for some kinds, what the
// page named: the embedded site of websiteData, the medium of mediaPlugins,
// the engine's name of the request for unknown. An answer holds for the
// detail it was given with.
struct permissionQuestion {
  std::vector<permissionKind> Kinds;
  std::string Detail;
};

// How the dialog names a page's origin (browserOrigin): the origin, or "此页面 / this page"
// when there is none to name.
std::string originText(const std::string& origin);

// What the page wants, Chinese first, then English on the next line:
// "此网站想要显示通知。\nThis site wants to show notifications."
std::string questionText(const permissionQuestion& question);

// The dialog's title, naming the kinds: "通知权限 / Notification permission".
std::string dialogTitle(const permissionQuestion& question);

// A notification's body from a page as the desktop's notification service
// takes it: its lines kept, otherwise cleaned like plainLine (base/text.h), at most
// maxBytes bytes; escaped when the service reads the body as markup.
std::string notificationBody(std::string_view text, bool serviceReadsMarkup,
                             std::size_t maxBytes = 2000);

// A notification's title from a page: one plain line like plainLine, and
// escaped when the service reads markup (some read it in titles as well).
std::string notificationTitle(std::string_view text, bool serviceReadsMarkup);

// The kind a navigator.permissions.query() name stands for; unknown for a
// name that has none of ours.
permissionKind kindOfPermissionName(std::string_view name);

// The answers the user gave in this run, per origin, kind and detail. Held
// in memory only: a new run asks again. A page without an origin is never
// answered from memory, as nothing names it again.
class permissionMemory {
 public:
  // True or false when every kind of the question was answered alike for
  // that origin; a refusal of any of them refuses the whole question.
  std::optional<bool> answerFor(const std::string& origin,
                                const permissionQuestion& question) const;
  void remember(const std::string& origin, const permissionQuestion& question, bool allowed);
  // The origins whose answer for the kind (with no detail) was this one.
  std::vector<std::string> originsAnswered(permissionKind kind, bool allowed) const;

 private:
  std::map<std::tuple<std::string, permissionKind, std::string>, bool> Answers;
};

// Questions waiting for the user. A question asked again while its dialog
// is still up (the same origin, kinds and detail) joins that dialog instead
// of opening another, so each request is answered once the user answers.
// Requests are named by numbers the caller chooses.
class pendingQuestions {
 public:
  // True when a dialog for this question is already up: the request is
  // added to its waiters. False: the request is the first; open a dialog.
  bool join(const std::string& origin, const permissionQuestion& question, unsigned long request);
  // Every request waiting on the question, in the order they came; the
  // question is no longer pending.
  std::vector<unsigned long> finish(const std::string& origin, const permissionQuestion& question);

 private:
  std::map<std::tuple<std::string, std::vector<permissionKind>, std::string>,
           std::vector<unsigned long>>
      Waiting;
};
