#!/usr/bin/env bash
# Builds the .deb, installs it with dpkg, starts the installed program
# offscreen, asks it to end (SIGTERM closes its window) and checks that it ends
# with exit code 0; checks that GIO offers it for text files and that its
# desktop entry opens one (launch_test.sh); then removes the package again.
# Usage: deb_test.sh BUILD_DIR. Needs root for dpkg; skips (77) without it.
set -euo pipefail
build=$1
[ "$(id -u)" -eq 0 ] || { echo "needs root to install a package: skipped"; exit 77; }
if dpkg-query -W -f='${Status}' parole 2>/dev/null | grep -q 'install ok installed'; then
  echo "parole is installed on this machine already; not touching it: skipped"
  exit 77
fi

work=$(mktemp -d)
cleanup() {
  dpkg -r parole >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/parole_*.deb)
dpkg -i "$deb"
test -x /usr/bin/parole
test -f /usr/share/applications/com.example.Parole.desktop
test -f /usr/share/metainfo/com.example.Parole.metainfo.xml
test -f /usr/share/icons/hicolor/scalable/apps/com.example.Parole.svg
test -f /usr/share/icons/hicolor/48x48/apps/com.example.Parole.png

QT_QPA_PLATFORM=offscreen /usr/bin/parole &
pid=$!
# Wait until the program catches SIGTERM (bit 15 of SigCgt), so the signal
# closes its window instead of killing it.
for _ in $(seq 1 300); do
  caught=$(awk '/^SigCgt:/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
  (( (0x$caught >> 14) & 1 )) && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
echo "installed parole ended with exit code $status"
[ "$status" -eq 0 ]

"$(dirname "$0")/launch_test.sh" /usr
