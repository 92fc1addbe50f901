// Which downloads a page may start: plain rules, so they are tested without
// a display.
//
// As browsers have it: a frame of another host inside the server's page
// starts a download only on a click inside it, and a page that starts a
// further download with no click or key of the user's since its last one
// is asked about once per origin for the run, the downloads it asked for
// meanwhile held until the answer.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Who asked for a download: the origin of the document that started it (the
// request's Referer), else the download's own (a blob: address carries its
// document's); empty when neither tells.
std::string downloadInitiator(std::string_view referer, std::string_view downloadAddress);

enum class downloadVerdict {
  start,
  refuseWithoutClick,  // a frame of another host, with no click inside it
  ask,                 // a further one with no click between: ask, holding it
  hold,                // asked already, no answer yet: held with the others
  refuseBlocked,       // a further one, of an origin the user blocked them for
  refuseTooMany,       // held already as many as may wait for the answer
};

// Past this many held downloads, more are refused: a page looping on
// downloads while the question waits holds no more than a person saves.
inline constexpr std::size_t mostHeldDownloads = 50;

class downloadGate {
 public:
  // fromServer: the initiator is the stored server's host; clicked: the
  // engine says the user's click or key started it. A held download is
  // known by its ticket until the answer.
  downloadVerdict admit(const std::string& origin, bool fromServer, bool clicked,
                        const std::string& ticket);
  // A click or key of the user's in a window's page: every origin's next
  // download starts without asking.
  void noteUserInput();
  // The user's answer, for the run; the tickets of the held downloads, to
  // go on with when allowed, to cancel when blocked.
  std::vector<std::string> answer(const std::string& origin, bool allow);
  // The question went unanswered (its window closed): the tickets of its
  // held downloads, to cancel; the next further one asks again.
  std::vector<std::string> forgetQuestion(const std::string& origin);

 private:
  std::set<std::string> StartedSinceInput;
  std::map<std::string, std::vector<std::string>> Held;  // by origin, while asked
  std::map<std::string, bool> Answers;
};

// The question, naming the origin (Chinese first).
std::string severalDownloadsQuestion(std::string_view origin);
