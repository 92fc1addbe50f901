// Prints the filled setup page, so tests can load the page the program shows.
// Usage: render_setup_page [address [error]]
#include <iostream>

#include "setup_page/setup_page.h"

int main(int argc, char** argv) {
  const std::string address = argc > 1 ? argv[1] : "";
  const std::string error = argc > 2 ? argv[2] : "";
  std::cout << setupPage(address, error);
  return std::cout.good() ? 0 : 1;
}
