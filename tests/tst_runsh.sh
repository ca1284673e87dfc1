#!/usr/bin/env bash
# run.sh's check of the desktop it is given (tools/desktop.sh): a desktop smaller than the
# console's screen of 1920 x 1200 is warned of, a large one is not, one whose size nobody tells is
# said to be unknown, and the check never ends run.sh. Then run.sh --restart-sim: a new simulator
# under the sandbox's POKAVRO_ROOT, the console left running. The desktop is told by stand-ins of
# xrandr and xdpyinfo; run.sh itself runs from a copy in which installing, building, the simulator
# and the console are stand-ins too, so nothing is installed or started for real.
#   tests/tst_runsh.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tst_runsh.XXXXXX")
copy=$tmp/repo
cleanup() {
  [ -x "$copy/run.sh" ] && PATH=$tmp/bin:$PATH "$copy/run.sh" --stop >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {  # message
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

# xrandr and xdpyinfo print what the case put in $tmp/desktop/<tool>, and fail as a missing
# program does where it put nothing.
mkdir -p "$tmp/bin" "$tmp/desktop"
for tool in xrandr xdpyinfo; do
  cat >"$tmp/bin/$tool" <<EOF
#!/bin/sh
[ -f "$tmp/desktop/$tool" ] || { echo "$tool: not found" >&2; exit 127; }
cat "$tmp/desktop/$tool"
EOF
  chmod +x "$tmp/bin/$tool"
done

monitors() {  # "name width height" per monitor, a leading * marks the primary one
  local n=0 name width height
  echo "Monitors: $#"
  for m in "$@"; do
    read -r name width height <<<"$m"
    local star=""
    [ "${name#\*}" != "$name" ] && star="*" && name=${name#\*}
    echo " $n: +$star$name $width/518x$height/324+0+0  $name"
    n=$((n + 1))
  done
}

screens() {  # "widthxheight" per X screen
  echo "name of display:    :7"
  local s n=0
  for s in "$@"; do
    printf 'screen #%d:\n  dimensions:    %s pixels (508x317 millimeters)\n' "$n" "$s"
    n=$((n + 1))
  done
}

# What the check says on standard error for the desktop now in $tmp/desktop: "none", "unknown",
# or "W x H" for the size it warns of; "ended" when it ended a shell that stops at a failure.
verdict() {  # stderr_file finished
  if [ "$2" != yes ]; then echo ended
  elif [ ! -s "$1" ]; then echo none
  elif grep -q '^warning: .* not known' "$1"; then echo unknown
  else sed -n 's/^warning: the desktop on DISPLAY=:7 is \([0-9]* x [0-9]*\), smaller .*/\1/p' "$1"
  fi
}

check() {  # expected case_name
  local finished
  finished=$(DISPLAY=:7 PATH=$tmp/bin:$PATH bash -c \
    'set -euo pipefail; . "$1"; check_desktop; echo yes' _ "$repo/tools/desktop.sh" 2>"$tmp/err") || true
  local got
  got=$(verdict "$tmp/err" "$finished")
  [ "$got" = "$1" ] || fail "$2: expected '$1', the check said '$got': $(cat "$tmp/err")"
}

# ---- the check on its own, one desktop a case --------------------------------------------------
desktop() {  # xrandr_output xdpyinfo_output ("-" for a tool that is missing)
  rm -f "$tmp/desktop/"*
  [ "$1" = - ] || printf '%s\n' "$1" >"$tmp/desktop/xrandr"
  [ "$2" = - ] || printf '%s\n' "$2" >"$tmp/desktop/xdpyinfo"
}

desktop "$(monitors "DP-1 2560 1440" "*HDMI-1 1024 768")" "$(screens 3584x1440)"
check "1024 x 768" "a small primary monitor beside a large one"
desktop "$(monitors "DP-1 1024 768" "*HDMI-1 1920 1200")" "$(screens 2944x1200)"
check none "a primary monitor of 1920 x 1200 beside a small one"
desktop "$(monitors "DP-1 1280 1024" "HDMI-1 2560 1600")" -
check "1280 x 1024" "no primary monitor: the first one counts"
desktop "$(monitors "*eDP-1 1920 1080")" -
check "1920 x 1080" "wide enough, too low"
desktop "$(monitors "*eDP-1 1600 1200")" -
check "1600 x 1200" "high enough, too narrow"
desktop "$(monitors "*eDP-1 1920 1200")" -
check none "exactly the console's screen"
desktop - "$(screens 1024x768)"
check "1024 x 768" "no xrandr: the X screen counts"
desktop "Monitors: 0" "$(screens 2560x1600)"
check none "xrandr lists no monitor: the X screen counts"
desktop - "$(screens 1024x768 3840x2160)"
check "1024 x 768" "two X screens: the first counts"
desktop - -
check unknown "neither tool answers"
desktop "garbage" "garbage"
check unknown "neither tool says a size"

# ---- run.sh itself, from a copy with stand-ins for what it installs, builds and starts --------
mkdir -p "$copy/tools"
cp "$repo/run.sh" "$copy/"
cp "$repo/tools/desktop.sh" "$copy/tools/"
printf '#!/bin/sh\nexit 0\n' >"$copy/tools/deps.sh"
chmod +x "$copy/tools/deps.sh"
# The real session functions, less those that set up the machine and build; the simulator and the
# console only wait (bounded), and the simulator notes the root it was given.
cat "$repo/tools/session.sh" - >"$copy/tools/session.sh" <<'EOF'
session_locale() { export CONSOLE_LOCALE=C.UTF-8; }
session_xvfb() { echo "no virtual X server in this test" >&2; return 1; }
session_build() {
  mkdir -p "$1"
  printf '#!/bin/sh\necho "$POKAVRO_ROOT" >"$0.root"\nexec sleep 60\n' >"$1/ctrlsim"
  printf '#!/bin/sh\nexec sleep 60\n' >"$1/poKAVRO"
  chmod +x "$1/ctrlsim" "$1/poKAVRO"
}
EOF

run_copy() {  # expected case_name
  local finished=""
  if DISPLAY=:7 PATH=$tmp/bin:$PATH timeout 60 "$copy/run.sh" >"$tmp/out" 2>"$tmp/err"; then
    finished=yes
  fi
  local got
  got=$(verdict "$tmp/err" "$finished")
  [ "$got" = "$1" ] || fail "run.sh, $2: expected '$1', it said '$got': $(cat "$tmp/err" "$tmp/out")"
}

desktop "$(monitors "*HDMI-1 1024 768")" -
run_copy "1024 x 768" "a small desktop"
desktop "$(monitors "*HDMI-1 2560 1600")" -
run_copy none "a large desktop"

# A process that runs (one ended but not yet reaped does not).
running() {  # pid
  [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null
}

# The simulator restarted alone runs under the same root as the console, with a fresh process.
sandbox=$copy/.sandbox
before=$(cat "$sandbox/ctrlsim.pid")
rm -f "$copy/build-run/ctrlsim.root"
"$copy/run.sh" --restart-sim >/dev/null 2>"$tmp/err" || fail "--restart-sim failed: $(cat "$tmp/err")"
after=$(cat "$sandbox/ctrlsim.pid")
if [ "$after" = "$before" ] || running "$before" || ! running "$after"; then
  fail "--restart-sim: the simulator $before was not replaced by a running one (now $after)"
fi
for _ in $(seq 50); do [ -s "$copy/build-run/ctrlsim.root" ] && break; sleep 0.1; done
[ "$(cat "$copy/build-run/ctrlsim.root" 2>/dev/null)" = "$sandbox/root" ] ||
  fail "--restart-sim: the simulator's POKAVRO_ROOT is '$(cat "$copy/build-run/ctrlsim.root" 2>/dev/null)', not $sandbox/root"
running "$(cat "$sandbox/poKAVRO.pid")" || fail "--restart-sim ended the console"

[ "$failures" -eq 0 ] || exit 1
echo "all cases passed"
