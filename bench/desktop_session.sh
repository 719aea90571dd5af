# The headless desktop that the screen-reader scripts run the program on,
# sourced by them (bench/orca_check.sh, bench/screen_reader_bench.sh): a
# private folder for the run's files, an X server (Xvfb) on a display of its
# own, a session bus, and the accessibility bus that screen readers and
# Qt's accessibility meet on.
#
#   desktop_folder           makes $work, readable by this user alone
#   desktop_start            starts the X server and both buses; sets DISPLAY
#                            and the session bus's address
#   desktop_stop [PID...]    ends the given processes, then what
#                            desktop_start started; keeps $work with KEEP=1,
#                            else removes it
#
# Needs: xvfb, dbus-x11, at-spi2-core.

desktop_folder() {
  work=$(mktemp -d)
  chmod 700 "$work"
}

desktop_start() {
  display=:$((90 + $$ % 100))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  desktop_xvfb=$!
  export DISPLAY="$display"
  eval "$(dbus-launch --sh-syntax)"
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
  desktop_bus=$!
  sleep 1
}

desktop_stop() {
  kill "$@" "${desktop_bus:-}" "${desktop_xvfb:-}" "${DBUS_SESSION_BUS_PID:-}" 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "logs in $work" || rm -rf "$work"
}
