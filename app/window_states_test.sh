#!/usr/bin/env bash
# Runs window_states_probe in weston, a real Wayland compositor, headless, in a
# runtime folder of its own, with every protocol message logged; checks that
# the probe ran to its end, that the compositor answered its requests for the
# maximized state with a larger size, and that it reported no protocol error.
# Usage: window_states_test.sh PROBE. Skips (77) only when weston is missing.
set -euo pipefail
probe=$1
if ! command -v weston >/dev/null; then
  echo "weston is not installed (scripts/install-deps.sh test installs it): skipped"
  exit 77
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=wayland-parole \
  --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
# Weston makes its socket once it is ready for clients; it may take a while
# on a loaded machine, never a minute.
for _ in $(seq 1 600); do
  [ -S "$runtime/wayland-parole" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$runtime/weston.log"; exit 1; }
  sleep 0.1
done
[ -S "$runtime/wayland-parole" ] || { echo "weston made no socket"; cat "$runtime/weston.log"; exit 1; }

# In the sanitizer build, no leak check for this one program: Qt's Wayland
# plugin leaves its connection's objects to the process's end and is unloaded
# by then, so its memory cannot be told from the program's by where it came
# from. Every other memory fault still ends the probe.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
status=0
env -u DISPLAY WAYLAND_DISPLAY=wayland-parole QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 \
  timeout 300 "$probe" >"$runtime/probe.out" 2>"$runtime/probe.log" || status=$?
cat "$runtime/probe.out"
grep -v '^\[' "$runtime/probe.log" || true  # what the probe and Qt said, without the protocol
if [ "$status" -ne 0 ]; then
  echo "the program ended with exit code $status; the last protocol messages:"
  grep '^\[' "$runtime/probe.log" | tail -n 12
  exit 1
fi
if grep -E 'wl_display@1\.error|Protocol error' "$runtime/probe.log"; then
  echo "the compositor reported a protocol error"
  exit 1
fi
grep -q '^testo intatto' "$runtime/probe.out" || { echo "the probe did not finish"; exit 1; }
# The compositor's configure events give the size it asks for; the window's
# own is under 700 x 500, the headless screen's far larger. Maximized must
# have been asked for at that larger size, or the test tested nothing.
largest=$(grep -oE 'xdg_toplevel@[0-9]+\.configure\([0-9]+, [0-9]+' "$runtime/probe.log" |
  sed -E 's/.*\(([0-9]+), ([0-9]+)/\1/' | sort -n | tail -n 1)
echo "largest width the compositor configured: ${largest:-none}"
[ "${largest:-0}" -gt 700 ] || { echo "the compositor never asked for a larger window"; exit 1; }
