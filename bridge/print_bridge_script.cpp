// Prints one of the bridge's scripts, for the JavaScript test:
//   print_bridge_script binding <name>
//   print_bridge_script success <id> <result JSON>
//   print_bridge_script failure <id> <error text>
//   print_bridge_script marker <platform>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge/scripts.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string kind = argv[1];
  std::string script;
  if (kind == "binding") {
    script = bindingScript(argv[2]);
  } else if (kind == "marker") {
    script = markerScript(argv[2]);
  } else if (argc == 4 && (kind == "success" || kind == "failure")) {
    long long id = std::strtoll(argv[2], nullptr, 10);
    script = kind == "success" ? successReplyScript(id, argv[3]) : failureReplyScript(id, argv[3]);
  } else {
    return 2;
  }
  std::fwrite(script.data(), 1, script.size(), stdout);
  return 0;
}
