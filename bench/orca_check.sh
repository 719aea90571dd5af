#!/bin/sh
# What Debian's screen reader, Orca, says of the program, headless: Xvfb, a
# session bus, the accessibility bus, speech-dispatcher synthesising into a
# null audio driver, and Orca logging each utterance to a file. The walk: the
# controls in Tab order, a small file opened with F10 then Return, its lines,
# both commands and their lists; then a large file opened the same way, and
# how long Orca takes to speak after each of the keys pressed next.
#
# Usage: bench/orca_check.sh BUILD_DIR [megabytes] (default 100)
# Needs (a check by hand, not a build dependency): orca,
# speech-dispatcher-espeak-ng, xvfb, xdotool, dbus-x11, at-spi2-core.
# Only one Orca runs at a time. KEEP=1 keeps the logs (Orca's debug trace
# too).
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR [megabytes]}" && pwd)
megabytes=${2:-100}
. "$(dirname "$0")/desktop_session.sh"

desktop_folder
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime" "$work/orca"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
said="$work/said.log"

# Speech synthesised and thrown away: no sound card needed.
cp -r /etc/speech-dispatcher "$XDG_CONFIG_HOME/speech-dispatcher"
sed -i 's/^# AudioOutputMethod "pulse"/AudioOutputMethod "libao"/
s/^#AddModule "espeak-ng" /AddModule "espeak-ng" /
s/^#DefaultModule espeak-ng/DefaultModule espeak-ng/
s/^# DefaultLanguage "en-US"/DefaultLanguage "it"/' "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
printf 'default_driver=null\nquiet\n' >"$HOME/.libao"
# Orca runs this at start: every utterance, with its time, to a file.
cat >"$work/orca/orca-customizations.py" <<EOF
import logging
handler = logging.FileHandler("$said")
handler.setFormatter(logging.Formatter("%(created).3f %(message)s"))
for name in ("speech", "braille"):
    logging.getLogger(name).addHandler(handler)
EOF
touch "$said"

# The texts: three short lines, and a large text of numbered lines.
printf 'Prima riga del testo di prova\r\nseconda riga con citt\340 e perch\351\r\nterza riga finale\r\n' \
  >"$work/small.txt"
awk -v size=$((megabytes << 20)) 'BEGIN {
  split("nel mezzo del cammin di nostra vita mi ritrovai per una selva oscura", w, " ")
  srand(1)
  while (n < size) {
    line = "Riga " ++i ":"
    for (j = 0; j < 12; ++j) line = line " " w[int(rand() * 13) + 1]
    printf "%s\r\n", line
    n += length(line) + 2
  }
}' >"$work/large.txt"

cleanup() {
  # The speech-dispatcher that Orca started, known by its socket in $work.
  speech=$(ps -eo pid=,args= |
    awk -v dir="$work" 'index($0, dir) && /speech-dispatcher|sd_espeak/ { print $1 }')
  # shellcheck disable=SC2086 # one pid a word
  desktop_stop ${program:-} ${orca:-} $speech
}
trap cleanup EXIT
desktop_start
/usr/bin/orca -u "$work/orca" --debug-file "$work/orca-debug.log" >"$work/orca.out" 2>&1 &
orca=$!
# Ready once it has said so, which may take seconds on a busy machine.
for _ in $(seq 60); do
  grep -q "SPEECH OUTPUT" "$said" && break
  sleep 0.5
done
# Never a pipe for the program: under a screen reader Qt writes warnings, and
# a full pipe would block it.
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$build/app/parole" \
  >"$work/parole.out" 2>&1 &
program=$!
sleep 3
window=$(xdotool search --pid "$program" --name Lettura | head -n 1)

# press KEY [seconds]: presses a key (ctrl+KEY with Control held down
# meanwhile), waits, and prints what Orca said since, each with the seconds
# from the press (key echoes left out).
press() {
  lines=$(wc -l <"$said")
  start=$(date +%s.%N)
  case $1 in
    ctrl+*) xdotool keydown ctrl; sleep 0.1; xdotool key "${1#ctrl+}"; sleep 0.1; xdotool keyup ctrl ;;
    *) xdotool key "$1" ;;
  esac
  sleep "${2:-1}"
  echo "$1:"
  tail -n +$((lines + 1)) "$said" | grep "SPEECH OUTPUT" | grep -v "'established'" |
    awk -v start="$start" '{ t = $1; $1 = ""; printf "  %5.2f s %s\n", t - start, $0 }'
}
# open_file FILE: F10, Return, the file's name, Return; then the focus back
# to the window, which nothing gives back on a server without a window
# manager, and what Orca says until it names the text box again, timed from
# the file chosen.
open_file() {
  press F10
  press Return 2
  xdotool type --delay 5 "$1"
  lines=$(wc -l <"$said")
  start=$(date +%s.%N)
  xdotool key Return
  sleep 1
  xdotool windowfocus --sync "$window"
  for _ in $(seq 120); do
    tail -n +$((lines + 1)) "$said" | grep -q "Testo text" && break
    sleep 0.5
  done
  echo "the file chosen, the window focused:"
  tail -n +$((lines + 1)) "$said" | grep "SPEECH OUTPUT" | grep -v "'established'" |
    awk -v start="$start" '{ t = $1; $1 = ""; printf "  %5.2f s %s\n", t - start, $0 }'
}

xdotool windowfocus --sync "$window"
sleep 2
echo "The window:"
tail -n 3 "$said" | grep "SPEECH OUTPUT" | sed 's/^[0-9.]* /  /'
for key in Tab Tab Tab Tab shift+Tab shift+Tab shift+Tab shift+Tab; do press "$key"; done
open_file "$work/small.txt"
for key in Down Down ctrl+Home Tab space Tab Down Tab space Tab Down Down; do press "$key"; done
for key in shift+Tab shift+Tab shift+Tab shift+Tab; do press "$key"; done
echo "$megabytes MB:"
open_file "$work/large.txt"
for key in ctrl+Home Down Down ctrl+End Up; do press "$key"; done
