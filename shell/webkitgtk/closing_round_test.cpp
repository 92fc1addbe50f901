#include "shell/webkitgtk/closing_round.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ClosingRound, every_page_is_asked_in_turn_and_any_stay_keeps_them_all) {
  // Windows are named by letters. Each step is what happened to one of
  // them: +w its page agreed, !w it said stay, xw the window went, ow it
  // opened during the round.
  static const std::string windows = "mabcd";
  auto id = [](char name) -> const void* { return &windows[windows.find(name)]; };
  struct roundCase {
    const char* Label;
    const char* Asked;  // the windows when the close came, in the order they are asked
    const char* Steps;
    char Current;   // whose page is asked then; 0 for none
    bool Finished;  // the run may end
    bool Running;
  };
  const roundCase cases[] = {
      {"the first page is asked first", "mab", "", 'm', false, true},
      {"each agreement passes the turn on", "mab", "+m", 'a', false, true},
      {"every page agreed", "mab", "+m+a+b", 0, true, true},
      {"one window alone", "m", "+m", 0, true, true},
      {"stay on the last keeps every window", "mab", "+m+a!b", 0, false, false},
      {"stay on the first", "mab", "!m", 0, false, false},
      {"an answer out of turn changes nothing", "mab", "+b", 'm', false, true},
      {"the asked window went", "mab", "xm", 'a', false, true},
      {"a window that agreed went", "mab", "+mxm", 'a', false, true},
      {"a window not yet asked went", "mab", "xb+m", 'a', false, true},
      {"the last window to ask went", "ma", "+mxa", 0, true, true},
      {"a window opened meanwhile is asked last", "ma", "oc+m+a", 'c', false, true},
      {"a window already in the round is not asked twice", "ma", "+mom+a", 0, true, true},
      {"a stay from a window not in the round", "ma", "!d", 'm', false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    closingRound round;
    std::vector<const void*> asked;
    for (const char* name = c.Asked; *name != '\0'; ++name) asked.push_back(id(*name));
    ASSERT_TRUE(round.start(asked));
    for (const char* step = c.Steps; step[0] != '\0' && step[1] != '\0'; step += 2) {
      const void* window = id(step[1]);
      switch (step[0]) {
        case '+':
          round.agreed(window);
          break;
        case '!':
          round.stayed(window);
          break;
        case 'x':
          round.gone(window);
          break;
        case 'o':
          round.include(window);
          break;
      }
    }
    EXPECT_EQ(round.current(), c.Current != 0 ? id(c.Current) : nullptr);
    EXPECT_EQ(round.finished(), c.Finished);
    EXPECT_EQ(round.running(), c.Running);
  }
}

TEST(ClosingRound, a_second_close_during_a_round_does_not_start_it_again) {
  int main = 0;
  int popup = 0;
  closingRound round;
  ASSERT_TRUE(round.start({&main, &popup}));
  round.agreed(&main);
  EXPECT_FALSE(round.start({&main, &popup}));
  EXPECT_EQ(round.current(), &popup);
  // Once a page said stay, the next close asks every page again.
  round.stayed(&popup);
  EXPECT_TRUE(round.start({&main, &popup}));
  EXPECT_EQ(round.current(), &main);
}

}  // namespace
