#!/usr/bin/env bash
# Renews docs/screenshot.png: the window with a text, its words and the
# ordered words, drawn by the real X11 platform under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
for p in xvfb xauth; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  echo "Install first: apt-get install -y --no-install-recommends$missing" >&2
  exit 1
fi
build=${1:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target parole_screenshot
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$build/tools/parole_screenshot" docs/screenshot.png
echo "wrote docs/screenshot.png"
