#!/bin/sh
# window_bench under a real accessibility client: an X server (Xvfb), a
# session bus, the accessibility bus, and a listener registered for the text
# box's text changes through AT-SPI, as every screen reader registers. Then
# the same run with accessibility off, for the peaks to compare.
#
# Usage: bench/screen_reader_bench.sh BUILD_DIR [megabytes...] (default 100)
# Needs: xvfb, dbus-x11, at-spi2-core (for bench/desktop_session.sh),
# python3-pyatspi (not in the build's dependencies: a check by hand; the
# system's python3, which has pyatspi).
# Prints window_bench's figures for each run, and what the listener heard:
# how many text changes and the longest text one carried. KEEP=1 keeps the
# logs.
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR [megabytes...]}" && pwd)
shift
[ $# -gt 0 ] || set -- 100
. "$(dirname "$0")/desktop_session.sh"

desktop_folder
export XDG_RUNTIME_DIR="$work" HOME="$work"
cleanup() {
  # shellcheck disable=SC2086 # one pid a word
  desktop_stop ${listener:-}
}
trap cleanup EXIT
desktop_start

# The listener writes to a file: a pipe that fills would block it, and the
# program's announcements behind it.
cat >"$work/listen.py" <<'EOF'
import sys
import pyatspi

heard = open(sys.argv[1], "w", buffering=1)

def on_text_changed(event):
    text = event.any_data if isinstance(event.any_data, str) else ""
    heard.write("%s at %d, %d characters\n" % (event.type, event.detail1, len(text)))

pyatspi.Registry.registerEventListener(on_text_changed, "object:text-changed")
pyatspi.Registry.start()
EOF
/usr/bin/python3 "$work/listen.py" "$work/heard.log" >"$work/listener.log" 2>&1 &
listener=$!
sleep 2

echo "With a listener for text changes on the accessibility bus:"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$build/bench/window_bench" "$@" >"$work/on.log" 2>"$work/on.err"
grep -E "^[0-9]+ MB of text|Apri|accessibility on" "$work/on.log"
sleep 1
echo "  the listener heard $(wc -l <"$work/heard.log") text changes; the longest:"
sort -t, -k2 -n "$work/heard.log" | tail -n 1 | sed 's/^/    /'

echo "Accessibility off:"
QT_QPA_PLATFORM=xcb \
  "$build/bench/window_bench" "$@" >"$work/off.log" 2>"$work/off.err"
grep -E "^[0-9]+ MB of text|Apri|accessibility on" "$work/off.log"
