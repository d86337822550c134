#!/bin/sh
# Runs a Windows console program under Wine, headless, with the Wine prefix (the folder that
# holds Wine's C: drive and registry) given first:
#   wine-run.sh <prefix> <program.exe> [<argument>...]
# The program's standard input, output, error and exit status are Wine's. The prefix is made
# on first use, once, even when several programs start at the same time.
set -e
prefix=$1
shift
case $prefix in
  /*) ;;
  *) prefix=$PWD/$prefix ;;  # Wine takes an absolute one only
esac
wine=${KVMAINT_WINE:-/usr/lib/wine/wine64}
WINEPREFIX=$prefix
WINEDEBUG=-all
# No installer dialogs for Wine's .NET and HTML engines, and no display to show windows on.
WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY=
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES DISPLAY
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  flock "$prefix/.made" sh -c \
    '[ -f "$WINEPREFIX/system.reg" ] || "$0" wineboot.exe --init </dev/null >/dev/null 2>&1' "$wine"
fi
exec "$wine" "$@"
