#!/usr/bin/env bash
# The Debian packages as a player gets them. lintian finds no error and no
# warning, apart from the AppStream findings below that come from having no
# homepage and no domain; the desktop entries and the metainfo validate. Unpacked
# into a scratch root, each launcher starts its game from an empty working
# folder: the window appears with the class and icon of its desktop entry, and
# Esc ends it with exit code 0. A launcher whose data folder is missing names
# the folder it looked for and exits 1.
#   package.sh DEB_DIR SOURCE_DIR OUT_DIR
source "$(dirname "$0")/lib.sh"
DEB_DIR=$BIN_DIR

for tool in lintian desktop-file-validate appstreamcli dpkg-deb identify; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done
debs=("$DEB_DIR"/tolvar_*.deb "$DEB_DIR"/tolvar-data_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || fail "no package $deb"
done

ROOTFS=$TMP/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$ROOTFS"; done

# The project has no public homepage and no domain of its own, and its
# metainfo invents neither. These findings of appstreamcli come from that
# alone, and they are the only ones accepted, each as the whole line it
# prints:
#   cid-desktopapp-is-not-rdns  a component ID is not a reverse domain name;
#   url-homepage-missing        no homepage URL (AppStream 1.0, Debian 13);
#   developer-id-missing        the developer has no ID: a developer ID is a
#                               reverse domain name or a Fediverse handle, and
#                               either needs a domain (AppStream 1.0);
#   unknown-tag developer       AppStream 0.16 (Debian 12) predates the
#                               <developer> element that 1.0 asks for.
accepted='^ *(W: [a-z]+:[0-9]+: cid-desktopapp-is-not-rdns [a-z]+|W: [a-z]+:~: url-homepage-missing'
accepted+='|I: [a-z]+:[0-9]+: developer-id-missing|I: [a-z]+:[0-9]+: unknown-tag developer)$'
out=$(appstreamcli validate-tree --no-net --pedantic "$ROOTFS" 2>&1 || true)
echo "$out" >"$OUT_DIR/appstream.log"
findings=$(echo "$out" | grep -E '^ *[EWIP]: ' | grep -vE "$accepted" || true)
[ -z "$findings" ] || fail "appstreamcli validate-tree: $findings"
for program in tolvar tolvarduo; do
  [ -f "$ROOTFS/usr/share/metainfo/$program.metainfo.xml" ] || fail "no $program.metainfo.xml"
done
note "appstreamcli: nothing but the findings of no homepage and no domain"

# lintian 2.122 (Debian 13) runs `appstreamcli validate-tree` on the package
# and reports any warning of it as appstream-metadata-validation-failed, which
# the findings above always give; 2.116 (Debian 12) neither runs it nor knows
# the tag. That one warning is left to the check above, which names what was
# found; any other warning or error fails.
lintian --fail-on error "${debs[@]}" >"$OUT_DIR/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$OUT_DIR/lintian.log")"
findings=$(grep -E '^[EW]: ' "$OUT_DIR/lintian.log" |
  grep -vE '^W: tolvar: appstream-metadata-validation-failed( |$)' || true)
[ -z "$findings" ] || fail "lintian: $findings"
note "lintian: no error, no warning but the AppStream one above"

for program in tolvar tolvarduo; do
  desktop=$ROOTFS/usr/share/applications/$program.desktop
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate $program.desktop: $out"
  [ -z "$out" ] || fail "desktop-file-validate $program.desktop: $out"
  grep -qx "Exec=/usr/games/$program" "$desktop" && [ -x "$ROOTFS/usr/games/$program" ] ||
    fail "$program.desktop does not start /usr/games/$program"
  for size in 48 64 128 256; do
    icon=$ROOTFS/usr/share/icons/hicolor/${size}x$size/apps/$program.png
    [ "$(identify -format '%w x %h' "$icon" 2>&1)" = "$size x $size" ] || fail "$icon is not $size x $size"
  done
done
note "desktop entries, metainfo and icons valid"

# Without the data folder: a clear message and exit code 1.
rc=0
out=$(TOLVAR_ROOT=$TMP/nowhere "$ROOTFS/usr/games/tolvar" 2>&1) || rc=$?
[ "$rc" -eq 1 ] || fail "without its data folder the launcher exits with $rc, expected 1: $out"
[[ $out == *"$TMP/nowhere/usr/share/games/tolvar"* ]] || fail "the launcher does not name the missing folder: $out"
note "missing data folder: $out"

start_xvfb
mkdir -p "$WORK"
BIN_DIR=$ROOTFS/usr/games
export TOLVAR_ROOT=$ROOTFS
for PROGRAM in tolvar tolvarduo; do
  start_program
  wait_window 10000
  check_window_identity
  focus_window
  quit_with_escape
  note "$PROGRAM from the package: window up, class and icon right, Esc ends it"
done
[ -z "$(ls -A "$WORK")" ] || fail "the games left files in the working folder: $(ls -A "$WORK")"
note "PASS: packages"
