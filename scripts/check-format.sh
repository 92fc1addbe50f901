#!/bin/sh
# Fails, naming each place, when a tracked C++ file is not formatted as
# .clang-format says. `make test` runs it first. To format a file:
#   clang-format -i FILE
# Other clang-format versions lay out some code differently, so the check
# takes Debian 12's, version 14, and no other.
set -eu
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is missing (Debian package clang-format)" >&2
  exit 1
fi
version="$(clang-format --version)"
case "$version" in
  *"clang-format version 14."*) ;;
  *) echo "check-format: clang-format 14 is needed, found: $version" >&2; exit 1 ;;
esac

# The files git tracks; in a copy without git, the same kinds of file
# outside the build output and the npm packages.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z -- '*.cpp' '*.h'; }
else
  list() {
    find . \( -path ./build -o -path ./node_modules -o -path ./.git \) -prune -o \
      -type f \( -name '*.cpp' -o -name '*.h' \) -print0
  }
fi
if [ "$(list | tr -cd '\0' | wc -c)" -eq 0 ]; then
  echo "check-format: no C++ files found" >&2
  exit 1
fi
if list | xargs -0 clang-format --dry-run --Werror; then
  exit 0
fi
echo "check-format: not formatted as .clang-format says; clang-format -i FILE formats a file" >&2
exit 1
