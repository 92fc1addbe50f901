// One close of the whole program: the page of every window asked in turn,
// the run ending only once each has agreed. Plain values, so the order is
// tested without a display; a window is named by any pointer that stays its
// own while it is open.
#pragma once

#include <cstddef>
#include <vector>

class closingRound {
 public:
  // Starts a round over the windows, asked in this order. A round already
  // running goes on unchanged: false.
  bool start(const std::vector<const void*>& windows);
  // A window that opened during the round is asked after the others.
  void include(const void* window);
  bool running() const { return Running; }
  // The window whose page is to be asked now; nullptr when none is left
  // (finished) or no round runs.
  const void* current() const;
  // Every page agreed or did not answer in time: the run may end.
  bool finished() const { return Running && Next == Order.size(); }
  // The current window's page agreed, or did not answer in time: the next
  // window's turn. An answer of another window changes nothing.
  void agreed(const void* window);
  // A page said stay: the round is over and every window stays open, those
  // that agreed before too.
  void stayed(const void* window);
  // A window went during the round (its page or the user closed it): it is
  // not waited for.
  void gone(const void* window);

 private:
  bool Running = false;
  std::vector<const void*> Order;
  std::size_t Next = 0;  // Order[Next] is being asked; those before it agreed
};
