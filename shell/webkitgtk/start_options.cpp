// The Linux program's command line: nothing, or --change-server, which the
// desktop entry's "Change server" action passes. Anything else is refused
// with the usage line, so a typo never starts a run that does something
// other than what was asked.
#include <string_view>

#include "shell/host.h"
#include "shell/webkitgtk/texts.h"

startOptions readStartOptions(int argc, const char* const* argv) {
  startOptions options;
  for (int index = 1; index < argc; ++index) {
    std::string_view argument = argv[index] != nullptr ? argv[index] : "";
    if (argument == "--change-server" && !options.ChangeServer) {
      options.ChangeServer = true;
    } else {
      options.Usage = texts::usage;
      options.ChangeServer = false;
      break;
    }
  }
  return options;
}
