#!/usr/bin/env bash
# Start-up of a game window as the player sees it: one borderless 720 x 510
# window at its place on a 1024 x 768 screen, sky-blue border, the start
# picture in the arena, the row of buttons, the window's class and icon for the
# desktop, and Esc ending the program with exit code 0.
source "$(dirname "$0")/lib.sh"
[ -n "$PROGRAM" ] || fail "no program named"

launch_game
note "window $WIN of $PROGRAM is up"

# Place, size and frame.
info=$(xwininfo -id "$WIN")
geometry() { echo "$info" | sed -n "s/^ *$1: *//p"; }
x=$(geometry 'Absolute upper-left X')
y=$(geometry 'Absolute upper-left Y')
w=$(geometry 'Width')
h=$(geometry 'Height')
border=$(geometry 'Border width')
[ "$x,$y" = "$WIN_X,$WIN_Y" ] || fail "window at $x,$y, expected $WIN_X,$WIN_Y"
[ "$w x $h" = "$WIN_W x $WIN_H" ] || fail "window is $w x $h, expected $WIN_W x $WIN_H"
[ "$border" = 0 ] || fail "window has a border of $border pixels"
xwininfo -id "$WIN" -children | grep -q 'Parent window id: .*(the root window)' ||
  fail "the window is not a top-level window of its own"

# The decoration hint: flags with bit 1 (decorations) set and no decorations.
hints=$(xprop -id "$WIN" _MOTIF_WM_HINTS)
[[ $hints == *"= 0x"* ]] || fail "the window has no decoration hint: $hints"
read -r flags _ decorations _ < <(echo "${hints#*= }" | tr -d ',')
[ $((flags & 2)) -ne 0 ] && [ $((decorations)) -eq 0 ] ||
  fail "the window asks for a frame: $hints"
# Fixed size: the player cannot resize it.
sizes=$(xprop -id "$WIN" WM_NORMAL_HINTS)
echo "$sizes" | grep -q "minimum size: $WIN_W by $WIN_H" && echo "$sizes" | grep -q "maximum size: $WIN_W by $WIN_H" ||
  fail "the window's size is not fixed at $WIN_W x $WIN_H: $sizes"
check_window_identity

# What the screen shows. The first paint may follow the map by a moment.
wait_arena Start.bmp start 5000
keep start

[ "$(screen_pixel start 0 0)" = "$ROOT_COLOUR" ] || fail "root window colour not set, the screenshots cannot be trusted"
[ "$(pixel start 5 5)" = "$SKY" ] || fail "client 5,5 is $(pixel start 5 5), expected sky blue $SKY"
# Sky-blue border left, top and right of the arena, the band below it and the
# strip under the buttons.
for rect in "0 0 720 10" "0 10 10 450" "710 10 10 450" "0 460 720 10" "0 500 720 10"; do
  n=$(count_other start $rect "$SKY")
  [ "$n" -eq 0 ] || fail "$n pixels of the window background rectangle ($rect) are not sky blue"
done

# The buttons and fields of the bottom row all have the same grey face; the
# sample lies just inside each control's left edge, clear of its caption.
case $PROGRAM in
  tolvar) lefts="10 90 150 270 330 470 580 650" ;;
  tolvarduo) lefts="10 90 160 330 390 570 640" ;;
  *) fail "unknown program $PROGRAM" ;;
esac
face=
for left in $lefts; do
  c=$(pixel start $((left + 4)) 485)
  [ "$c" != "$SKY" ] || fail "no button face at client $((left + 4)),485: the background shows"
  read -r r g b <<<"$c"
  spread=$(printf '%s\n' $((r - g)) $((g - b)) $((r - b)) | tr -d - | sort -n | tail -1)
  [ "$spread" -le 24 ] || fail "button face at client $((left + 4)),485 is $c, not grey"
  [ -z "$face" ] || [ "$face" = "$c" ] || fail "button faces differ: $face and $c"
  face=$c
done
note "border sky blue, Start.bmp in the arena, button faces $face"

quit_with_escape
xdotool search --name "^$PROGRAM\$" >/dev/null 2>&1 && fail "the window is still there after Esc"
note "PASS: $PROGRAM window"
