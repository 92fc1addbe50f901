#!/bin/sh
# `make run`: serves the demo application (demo/) on a free loopback port and
# opens Corvane on it with a fresh data folder whose settings file points
# there. Closing Corvane stops the demo server. Builds nothing itself.
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
program="$root/build/linux/corvane"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make run: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are empty)" >&2
  exit 1
fi
if [ ! -x "$program" ]; then
  echo "make run: $program is not built" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/corvane-demo.XXXXXX")"
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

python3 "$root/demo/server.py" --port-file "$work/port" >/dev/null &
server=$!
tries=0
while [ ! -s "$work/port" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "make run: the demo server did not start" >&2
    exit 1
  fi
  sleep 0.1
done
address="http://127.0.0.1:$(cat "$work/port")"

# The settings file in the layout Corvane itself writes.
mkdir -p "$work/CorvaneApp"
printf '{\n  "server": "%s"\n}' "$address" >"$work/CorvaneApp/config.json"

echo "make run: demo application at $address; close the Corvane window to stop"
status=0
APPDATA="$work" "$program" || status=$?
exit "$status"
