/*
 * Tracks one close of the whole program: start lists the windows once, include appends windows not
 * yet listed, agreed moves Next past the current window, a stay from a listed window ends the
 * round, and gone drops a window.
 */
#include "shell/webkitgtk/closing_round.h"

#include <algorithm>

bool closingRound::start(const std::vector<const void*>& windows) {
  if (Running) return false;
  Running = true;
  Order.clear();
  Next = 0;
  for (const void* window : windows) include(window);
  return true;
}

void closingRound::include(const void* window) {
  if (!Running || window == nullptr) return;
  if (std::find(Order.begin(), Order.end(), window) == Order.end()) Order.push_back(window);
}

const void* closingRound::current() const {
  return Running && Next < Order.size() ? Order[Next] : nullptr;
}

void closingRound::agreed(const void* window) {
  if (window != nullptr && window == current()) ++Next;
}

void closingRound::stayed(const void* window) {
  if (!Running || std::find(Order.begin(), Order.end(), window) == Order.end()) return;
  Running = false;
  Order.clear();
  Next = 0;
}

void closingRound::gone(const void* window) {
  auto found = std::find(Order.begin(), Order.end(), window);
  if (found == Order.end()) return;
  // Erasing a window before Next shifts the rest left: with Order m,a,b and Next 1, erasing m
  // leaves a,b with Next 0, still on a.
  if (static_cast<std::size_t>(found - Order.begin()) < Next) --Next;
  Order.erase(found);
}
