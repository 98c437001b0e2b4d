#!/usr/bin/env bash
# Two monitors, the primary one not at the desktop's origin: the window lies
# on the primary monitor, at its top left corner plus the rule's offsets
# (placed_at), and on the monitor listed first where none is primary. With
# Xft.dpi 192 the same at twice the size and twice the constants.
#
# Xvfb's heads all report the origin (0, 0), so this runs Xorg with the dummy
# driver, whose RandR outputs xrandr lays out as a desktop's monitors.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

for tool in Xorg xrandr xrdb gtf; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
ls /usr/lib/xorg/modules/drivers/dummy_drv.so >/dev/null 2>&1 ||
  skip "Xorg's dummy driver is not installed (xserver-xorg-video-dummy)"

# No input devices of the machine (keys come through XTEST) and no switch of
# the machine's virtual terminal (-sharevts below): the server touches
# nothing but its own memory. The virtual size holds every layout below.
cat >"$TMP/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 48000
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4480 2160
  EndSubSection
EndSection
CONF
if ! x_server_start "$OUT_DIR/xorg.out" Xorg -noreset -nolisten tcp -sharevts -novtswitch \
  -config "$TMP/xorg.conf" -logfile "$OUT_DIR/xorg.log"; then
  # Only root, or a user at the machine's console, may start Xorg.
  why=$(grep -hiE 'only console users|permission denied|not permitted|invalid argument for -(config|logfile)' \
    "$OUT_DIR/xorg.out" "$OUT_DIR/xorg.log" 2>/dev/null | head -n1 || true)
  [ -z "$why" ] || skip "Xorg may not run here: $why"
  fail "Xorg with the dummy driver did not start (see $OUT_DIR/xorg.out and xorg.log)"
fi
XVFB_PID=$X_SERVER_PID # the X server lib.sh stops at the end
note "Xorg with the dummy driver on $DISPLAY"
prepare_workdir

# The outputs the layouts use, and the modes given to them so far.
OUTPUTS="DUMMY0 DUMMY1"
ADDED=" "

# Gives output $1 a mode of $2 x $3 pixels, as gtf computes it.
add_mode() {
  local output=$1 name=$2x$3 timing
  if [[ $ADDED != *" $name "* ]]; then
    read -r -a timing <<<"$(gtf "$2" "$3" 60 | awk '/Modeline/ { $1 = $2 = ""; print }')"
    xrandr --newmode "$name" "${timing[@]}" || fail "xrandr cannot make the mode $name"
    ADDED+="$name "
  fi
  if [[ $ADDED != *" $output:$name "* ]]; then
    xrandr --addmode "$output" "$name" || fail "xrandr cannot give $output the mode $name"
    ADDED+="$output:$name "
  fi
}

# layout PRIMARY OUTPUT:WxH+X+Y...: the named outputs on, at those sizes and
# places, the others off; PRIMARY names the primary output, or is "none".
layout() {
  local primary=$1 spec output w h x y args=() want
  shift
  for output in $OUTPUTS; do
    spec=$(printf '%s\n' "$@" | grep "^$output:" || true)
    if [ -z "$spec" ]; then
      args+=(--output "$output" --off)
      continue
    fi
    IFS='x+' read -r w h x y <<<"${spec#*:}"
    add_mode "$output" "$w" "$h"
    args+=(--output "$output" --mode "${w}x$h" --pos "${x}x$y")
    [ "$output" != "$primary" ] || args+=(--primary)
  done
  [ "$primary" != none ] || args+=(--noprimary)
  xrandr "${args[@]}" || fail "xrandr cannot lay out $*"
  # What the server now reports, to be sure the case is the one described.
  MONITORS=$(xrandr --listmonitors)
  for spec in "$@"; do
    output=${spec%%:*}
    IFS='x+' read -r w h x y <<<"${spec#*:}"
    want="[+]$output $w/[0-9]+x$h/[0-9]+[+]${x}[+]$y "
    [ "$output" != "$primary" ] || want="[+][*]${want#\[+\]}"
    grep -qE " $want" <<<"$MONITORS" || fail "the server does not report $spec (primary $primary): $MONITORS"
  done
  [ "$primary" != none ] || ! grep -q '\*' <<<"$MONITORS" || fail "a monitor is still primary: $MONITORS"
}

# on_layout "X Y W H" PRIMARY OUTPUT:WxH+X+Y...: with that layout the game's
# window lies at (X, Y), W x H, and shows the start picture there; Esc ends
# the game.
on_layout() {
  local want=$1 rect
  shift
  layout "$@"
  start_program
  wait_window 10000
  rect=$(window_rect "$WIN")
  [ "$rect" = "$want" ] || fail "window at $rect (x y w h), expected $want on: ${MONITORS//$'\n'/ }"
  note "window at $rect"
  read -r WIN_X WIN_Y WIN_W WIN_H <<<"$rect"
  read -r SCREEN_W SCREEN_H <<<"$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { print w, $2 }')"
  focus_window
  wait_arena Start.bmp "start-${want// /-}" 5000
  quit_with_escape
}

# A laptop panel at the origin, the primary monitor right of it: before, the
# window went to (916, 448), on the panel.
on_layout "$(placed_at 2560 1440 1920 0) $WIN_W $WIN_H" \
  DUMMY1 DUMMY0:1920x1080+0+0 DUMMY1:2560x1440+1920+0
# A smaller monitor left of the primary one: before, the window straddled the
# seam at x 1280.
on_layout "$(placed_at 2560 1440 1280 0) $WIN_W $WIN_H" \
  DUMMY1 DUMMY0:1280x1024+0+0 DUMMY1:2560x1440+1280+0
# The primary monitor below another one: its top counts as its left does.
on_layout "$(placed_at 1920 1080 0 1080) $WIN_W $WIN_H" \
  DUMMY1 DUMMY0:1920x1080+0+0 DUMMY1:1920x1080+0+1080
# No primary monitor: the first one listed, which lies right of the other.
on_layout "$(placed_at 1280 1024 2560 0) $WIN_W $WIN_H" \
  none DUMMY0:1280x1024+2560+0 DUMMY1:2560x1440+0+0
# A desktop at twice the scale: the window and the constants twice as large.
echo 'Xft.dpi: 192' | xrdb -merge
use_scale 2
on_layout "$(placed_at 2560 1440 1920 0) $WIN_W $WIN_H" \
  DUMMY1 DUMMY0:1920x1080+0+0 DUMMY1:2560x1440+1920+0
note "PASS: the window on the primary monitor, at its place by the rule"
