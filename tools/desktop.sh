# Sourced by run.sh: whether the desktop of DISPLAY holds the console's screen. Defines functions
# only. tests/tst_runsh.sh runs them against stand-ins of xrandr and xdpyinfo.

# The size of the screen the console's window takes on the desktop of DISPLAY, as "width height":
# the primary monitor, else the first one, else the whole X screen; nothing when the desktop
# tells none or the tools that ask it (xrandr, xdpyinfo) are missing. Never fails, also where a
# failing command ends the shell.
desktop_size() {
  local monitors="" size=""
  # Lines like " 0: +*HDMI-1 1920/518x1200/324+0+0  HDMI-1"; the star marks the primary monitor.
  # Each line becomes "*1920 1200" (primary) or "1920 1200".
  monitors=$(xrandr --listmonitors 2>/dev/null |
    sed -n 's|^ *[0-9]*: +\(\*\?\)[^ ]* \([0-9]*\)/[0-9]*x\([0-9]*\)/.*|\1\2 \3|p') || monitors=""
  size=$(sed -n '/^\*/{s/^\*//p;q;}' <<<"$monitors")
  [ -n "$size" ] || size=$(sed -n '1p' <<<"$monitors")
  if [ -z "$size" ]; then
    size=$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p') || size=""
  fi
  echo "${size%%$'\n'*}"
}

# The console's windows are laid out for the installation's screen of 1920 x 1200: on a smaller
# desktop its dialogs and their buttons fall beyond the screen's edges. Says so, and what to do.
check_desktop() {
  local width="" height=""
  read -r width height <<<"$(desktop_size)" || true
  if [ -z "$width" ] || [ -z "$height" ]; then
    echo "warning: the size of the desktop on DISPLAY=${DISPLAY:-} is not known; the console needs 1920 x 1200" >&2
  elif [ "$width" -lt 1920 ] || [ "$height" -lt 1200 ]; then
    cat >&2 <<EOF
warning: the desktop on DISPLAY=${DISPLAY:-} is $width x $height, smaller than the console's screen of
1920 x 1200: the login dialog stands partly off the screen, dialog buttons fall below its edge and
the exit button cannot be reached. The console needs a screen of at least 1920 x 1200 to be
worked. Without one it can still run, unseen and out of reach, on a virtual X server of that
size (./run.sh --stop; DISPLAY= ./run.sh), where only a picture shows it:
DISPLAY=<its display> import -window root screen.png (ImageMagick).
EOF
  fi
}
