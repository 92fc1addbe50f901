#!/bin/sh
# Installs what building and testing Corvane needs, and only what is missing.
# Quiet when everything is present; runs apt-get update at most once.
set -eu

packages="
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format nlohmann-json3-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-gl
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  xvfb xdotool x11-utils imagemagick openbox
  bubblewrap xdg-dbus-proxy dbus-daemon python3-gi gir1.2-glib-2.0
  at-spi2-core gir1.2-atspi-2.0
  chromium epiphany-browser
  python3
  zlib1g-dev desktop-file-utils
  fonts-wqy-microhei
  libicu-dev
  nsis wixl msitools
"

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
# Node.js may come from outside Debian; only its commands matter.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing="$missing nodejs npm"
fi

if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # Another make on the machine may be installing at the same time: wait
  # for its lock rather than fail.
  wait_for_lock="-o DPkg::Lock::Timeout=900"
  $sudo apt-get $wait_for_lock update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get $wait_for_lock install -y -qq --no-install-recommends $missing >/dev/null
fi

# Browser-test driver, pinned by the committed lockfile.
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$root/package-lock.json" ] && [ ! -d "$root/node_modules/playwright-core" ]; then
  (cd "$root" && npm ci --silent --no-audit --no-fund >/dev/null)
fi
exit 0
