// Any bytes in the policy file are a whole policy or none, and whatever
// address it names meets the choice of the run's server without a crash.
#include <cstdint>
#include <string>

#include "settings/policy.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  policyRead read = policyFromJson(bytes);
  if (!read.Error.empty()) {
    check(read.Policy.Server.empty() && !read.Policy.LockServer, "a refused file sets nothing");
  }
  check(read.Policy.Server.find('\0') == std::string::npos, "no address holds NUL");
  serverChoice choice = chooseServer(read.Policy, "https://stored.example", bytes, "");
  check(!choice.Locked || !choice.Server.empty(), "a lock always comes with an address");
  check(choice.Locked || choice.Server == "https://stored.example",
        "without the lock the stored address wins");
  return 0;
}
