#!/usr/bin/env bash
# The installed desktop entry as a desktop uses it: GIO lists the program among
# those that open text/plain, and a launcher that starts the entry with a file
# (gio launch ENTRY FILE, as a file manager's "Apri con" does) opens that file
# in it. The program, offscreen, writes the text it loaded at start to the
# file PAROLE_TEST_LOADED_TEXT names, then ends (see TForm1::OpenAtStart).
# Usage: launch_test.sh PREFIX, the prefix the project is installed under
# (a staged install, or /usr for the .deb).
set -euo pipefail
prefix=$1
entry=$prefix/share/applications/com.example.Parole.desktop
[ -f "$entry" ] || { echo "no desktop entry at $entry"; exit 1; }

work=$(mktemp -d)
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"

# Only the installed tree and the system's own data, none of a user's
# choices; the program found on PATH as the entry's Exec names it.
export XDG_DATA_DIRS=/usr/share
[ "$prefix" = /usr ] || XDG_DATA_DIRS=$prefix/share:$XDG_DATA_DIRS
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
export PATH=$prefix/bin:$PATH
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# Installed from the .deb, dpkg's trigger for desktop-file-utils indexes the
# entries' media types in mimeinfo.cache, which GIO reads; a staged tree gets
# the same index here.
if [ "$prefix" != /usr ]; then
  update-desktop-database "$prefix/share/applications"
fi
gio mime text/plain | tee "$work/mime"
grep -q 'com\.example\.Parole\.desktop' "$work/mime" ||
  { echo "GIO does not list the program for text/plain"; exit 1; }

# A name with a blank, which the launcher must pass as one argument.
file="$work/un testo.txt"
printf 'citt\xc3\xa0\nfine' >"$file"
report=$work/caricato
PAROLE_TEST_LOADED_TEXT=$report gio launch "$entry" "$file"

# gio launch returns once the program is started. The program ends by itself
# once it has loaded the file; a program that loaded nothing would run on,
# so the wait is bounded, far beyond what a start takes, and the program
# then found by the report's name in its environment and ended.
for _ in $(seq 1 600); do
  [ -f "$report" ] && break
  sleep 0.1
done
if [ ! -f "$report" ]; then
  for environ in /proc/[0-9]*/environ; do
    if tr '\0' '\n' <"$environ" 2>/dev/null | grep -qxF "PAROLE_TEST_LOADED_TEXT=$report"; then
      program_pid=$(basename "$(dirname "$environ")")
    fi
  done
  echo "the program launched with the file did not load it"
  exit 1
fi
expected=$(printf 'citt\xe0\r\nfine\r\n' | od -An -c)
loaded=$(od -An -c <"$report")
echo "loaded through the desktop entry:$loaded"
[ "$loaded" = "$expected" ] || { echo "expected:$expected"; exit 1; }
