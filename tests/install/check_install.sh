#!/usr/bin/env bash
# Checks of the installed demo: what `cmake --install` puts under a prefix,
# the launcher's arguments, whole headless runs of the installed launcher
# from another folder, and the Debian package.
#
#   check_install.sh launcher BUILD SOURCE VERSION   layout, metadata, --help, --version, wrong arguments
#   check_install.sh prefix-run BUILD                install, move the tree, play through symlinks
#   check_install.sh after-play SOURCE               play.sh's build, then cmake --install into a user's
#                                                    ~/.local: a whole tree, a menu entry that plays with
#                                                    a bare PATH, the uninstall; an unfinished build: one
#                                                    refusal, nothing installed
#   check_install.sh window BUILD SOURCE             the installed launcher's window under a window
#                                                    manager; the installed demo in a wrong folder
#   check_install.sh scaling BUILD SOURCE            the installed launcher's scaling, full screen and in
#                                                    a window, and the demo's started by hand, held
#                                                    against the frame on a bare X screen
#   check_install.sh deb-build BUILD OUT             cpack -G DEB into OUT, check its control data
#   check_install.sh deb-run OUT                     unpack OUT's .deb with dpkg-deb -x and play it
#   check_install.sh deb-fullscreen OUT SOURCE       its launcher on an X server without a window manager
#   check_install.sh deb-lintian OUT                 lintian on OUT's .deb: no errors
#   check_install.sh deb-clean OUT                   remove OUT
set -uo pipefail

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "check_install: $failures check(s) failed"
        exit 1
    fi
    echo "check_install: all checks passed"
    exit 0
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run NAME CMD...: runs a command with no display and no sound device, from
# a folder of its own, keeping its status, standard output and standard error.
run() {
    local name=$1
    shift
    mkdir -p "$tmp/elsewhere"
    (cd "$tmp/elsewhere" && env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@") \
        >"$tmp/$name.out" 2>"$tmp/$name.err"
    echo $? >"$tmp/$name.status"
}
status_of() { cat "$tmp/$1.status"; }
out_of() { cat "$tmp/$1.out"; }
err_of() { cat "$tmp/$1.err"; }

# expect_full_run NAME: the music line, a tick line at each of the six scene
# changes and one past the 31500 ms limit, nothing on standard error, status 0.
expect_full_run() {
    local name=$1
    local status
    status=$(status_of "$name")
    [ "$status" -eq 0 ] || fail "$name: exit status $status"
    [ -s "$tmp/$name.err" ] && fail "$name: wrote to standard error: $(err_of "$name")"
    local verdict
    verdict=$(awk '
        NR == 1 { if ($0 != "jee") { print "first line is \"" $0 "\", not \"jee\""; bad = 1 }; next }
        !/^[0-9]+$/ { print "line " NR " is not a tick count: \"" $0 "\""; bad = 1; next }
        { if ($0 + 0 < last) { print "tick " $0 " comes after " last; bad = 1 }; last = $0 + 0; ticks++ }
        END {
            if (ticks != 7) { print ticks + 0 " tick lines, not 7"; bad = 1 }
            if (last <= 31500) { print "the last tick " last " is not past 31500"; bad = 1 }
            if (!bad) print "ok"
        }' "$tmp/$name.out")
    if [ "$verdict" != "ok" ]; then
        fail "$name: $verdict"
        echo "--- its output:"
        out_of "$name"
    fi
    # every line ends with a newline
    if [ -s "$tmp/$name.out" ] && [ "$(tail -c 1 "$tmp/$name.out" | od -An -c | tr -d ' ')" != '\n' ]; then
        fail "$name: the output does not end with a newline"
    fi
}

# Every file an install puts under its prefix.
INSTALLED_FILES="bin/lumova libexec/lumova/demo libexec/lumova/fullscreen.py
share/applications/lumova.desktop share/metainfo/org.example.lumova.metainfo.xml
share/icons/hicolor/48x48/apps/lumova.png share/icons/hicolor/256x256/apps/lumova.png
share/man/man6/lumova.6.gz share/doc/lumova/copyright"

# expect_whole_tree PREFIX SOURCE: every file above, and the media.
expect_whole_tree() {
    local p=$1 source=$2 f
    for f in $INSTALLED_FILES; do
        [ -f "$p/$f" ] || fail "not installed: $f"
    done
    local want got
    want=$(cd "$source/media" && ls | grep -v '^icon_' | sort)
    got=$(cd "$p/share/lumova" 2>/dev/null && ls | sort)
    [ "$want" = "$got" ] || fail "installed media differ from media/: $(diff <(echo "$want") <(echo "$got") | tr '\n' ' ')"
}

check_launcher() {
    local build=$1 source=$2 version=$3
    local p="$tmp/prefix"
    cmake --install "$build" --prefix "$p" >/dev/null || { fail "cmake --install failed"; return; }

    expect_whole_tree "$p" "$source"
    [ -x "$p/bin/lumova" ] || fail "the launcher is not executable"
    [ "$(head -c 9 "$p/bin/lumova")" = "#!/bin/sh" ] || fail "the launcher is not a /bin/sh script"
    # Debian-only files stay out of a plain install.
    [ -e "$p/share/doc/lumova/changelog.Debian.gz" ] && fail "a plain install carries the Debian changelog"
    [ -e "$p/share/lintian" ] && fail "a plain install carries the lintian override"

    # The media folder holds exactly the demo's media: everything the
    # generator makes but the icons, byte for byte.
    local f
    for f in $(cd "$source/media" && ls | grep -v '^icon_'); do
        cmp -s "$source/media/$f" "$p/share/lumova/$f" || fail "share/lumova/$f differs from media/$f"
    done
    cmp -s "$source/media/icon_48.png" "$p/share/icons/hicolor/48x48/apps/lumova.png" || fail "48x48 icon differs"
    cmp -s "$source/media/icon_256.png" "$p/share/icons/hicolor/256x256/apps/lumova.png" || fail "256x256 icon differs"

    desktop-file-validate "$p/share/applications/lumova.desktop" || fail "desktop-file-validate rejects the desktop entry"
    # What software centres read: valid, even by the pedantic rules, without
    # fetching anything.
    appstreamcli validate --no-net --pedantic "$p/share/metainfo/org.example.lumova.metainfo.xml" ||
        fail "appstreamcli rejects the metainfo file"
    gzip -t "$p/share/man/man6/lumova.6.gz" || fail "the manual page is not a valid gzip file"
    # Nothing installed may point back into the build: no text file names
    # the source or build folder.
    local baked
    baked=$(grep -rIl -e "$source" -e "$build" "$p" 2>/dev/null)
    [ -n "$baked" ] && fail "installed files name a build-time path: $baked"

    # --help (or -h) and --version: standard output, status 0.
    run help "$p/bin/lumova" --help
    [ "$(status_of help)" -eq 0 ] || fail "--help: exit status $(status_of help)"
    out_of help | head -n 1 | grep -q '^Usage: lumova' || fail "--help does not start with the usage: $(out_of help)"
    [ -s "$tmp/help.err" ] && fail "--help wrote to standard error: $(err_of help)"
    run h "$p/bin/lumova" -h
    [ "$(status_of h)" -eq 0 ] || fail "-h: exit status $(status_of h)"
    [ "$(out_of h)" = "$(out_of help)" ] || fail "-h does not say what --help says: $(out_of h)"
    [ -s "$tmp/h.err" ] && fail "-h wrote to standard error: $(err_of h)"
    # Every option the help lists is in the manual page.
    local option
    zcat "$p/share/man/man6/lumova.6.gz" | sed 's/\\-/-/g' >"$tmp/manual"
    for option in $(out_of help | sed -n 's/^  \(-[-a-z]*\)\(, \(--[-a-z]*\)\)\? .*/\1 \3/p'); do
        grep -q -- "^\.[A-Z]\+ .*$option\b" "$tmp/manual" || fail "the manual page has no entry for $option"
    done
    run version "$p/bin/lumova" --version
    [ "$(status_of version)" -eq 0 ] || fail "--version: exit status $(status_of version)"
    [ "$(out_of version)" = "lumova $version" ] || fail "--version says \"$(out_of version)\", not \"lumova $version\""
    [ -s "$tmp/version.err" ] && fail "--version wrote to standard error: $(err_of version)"

    # Anything else: the usage on standard error, nothing on standard
    # output, status 2, and the demo is not started.
    local i=0 args
    while IFS= read -r args; do
        i=$((i + 1))
        eval "set -- $args"
        run wrong$i "$p/bin/lumova" "$@"
        [ "$(status_of wrong$i)" -eq 2 ] || fail "lumova $args: exit status $(status_of wrong$i), not 2"
        [ -s "$tmp/wrong$i.out" ] && fail "lumova $args: wrote to standard output: $(out_of wrong$i)"
        grep -q '^Usage: lumova' "$tmp/wrong$i.err" || fail "lumova $args: no usage on standard error"
    done <<'EOF'
--bogus
-v
-H
help
''
--help --version
--version extra
--help --help
-h --window
--window --help
--window extra
--smooth=1
--window=1
--
EOF

    # The display options, in any order and number, reach the demo, which
    # starts: with a video driver that does not exist it cannot set its
    # mode, and its status comes back.
    while IFS= read -r args; do
        i=$((i + 1))
        eval "set -- $args"
        run options$i env SDL_VIDEODRIVER=no-such-driver "$p/bin/lumova" "$@"
        [ "$(status_of options$i)" -eq 1 ] || fail "lumova $args: exit status $(status_of options$i), not the demo's 1"
        grep -q 'no-such-driver' "$tmp/options$i.err" || fail "lumova $args: the demo did not start: $(err_of options$i)"
    done <<'EOF'
--window
--fullscreen
--integer-scale
--smooth
--window --smooth
--integer-scale --fullscreen --window
--smooth --integer-scale --smooth
EOF

    # The environment reaches the demo, and the demo's own status comes
    # back: with a video driver that does not exist it cannot set its mode.
    run nodriver env SDL_VIDEODRIVER=no-such-driver "$p/bin/lumova"
    [ "$(status_of nodriver)" -eq 1 ] || fail "with no video driver: exit status $(status_of nodriver), not the demo's 1"
    grep -q 'no-such-driver' "$tmp/nodriver.err" || fail "with no video driver the demo did not report the driver: $(err_of nodriver)"

    # A launcher copied away from its tree says so, with status 1.
    mkdir -p "$tmp/lonely"
    cp "$p/bin/lumova" "$tmp/lonely/lumova"
    run lonely "$tmp/lonely/lumova"
    [ "$(status_of lonely)" -eq 1 ] || fail "a launcher without its tree: exit status $(status_of lonely), not 1"
    grep -q '^lumova: ' "$tmp/lonely.err" || fail "a launcher without its tree gave no message: $(err_of lonely)"
    [ -s "$tmp/lonely.out" ] && fail "a launcher without its tree wrote to standard output"
}

check_prefix_run() {
    local build=$1
    cmake --install "$build" --prefix "$tmp/installed" >/dev/null || { fail "cmake --install failed"; return; }
    # The whole tree moved elsewhere, and reached through a relative symlink
    # that is itself behind an absolute one. The relative link sits two
    # folders deeper than the folder the launcher is run from, so that
    # resolving it against the working folder instead of its own misses.
    mv "$tmp/installed" "$tmp/moved"
    mkdir -p "$tmp/links/deeper" "$tmp/more"
    ln -s ../../moved/bin/lumova "$tmp/links/deeper/lumova"
    ln -s "$tmp/links/deeper/lumova" "$tmp/more/play-it"
    run prefix "$tmp/more/play-it"
    expect_full_run prefix
}

# The README's install route after ./play.sh: the play set's build (the
# demo alone), then cmake --install into a user's ~/.local gives the whole
# tree, with a menu entry that plays while ~/.local/bin is not on the PATH,
# and the README's uninstall removes all of it again. From a build that is
# configured but not built it refuses in one line that says what to run,
# and installs nothing.
check_after_play() {
    local source=$1
    bash "$source/tools/setup.sh" play "$tmp/build" >"$tmp/setup.log" 2>&1 ||
        { cat "$tmp/setup.log"; fail "tools/setup.sh play failed"; return; }
    # A home folder whose name needs quoting in the menu entry's command.
    local home="$tmp/home of a \"user\" & 100%" prefix
    prefix="$home/.local"
    mkdir -p "$prefix/share/applications"
    echo "[Desktop Entry]" >"$prefix/share/applications/another-program.desktop"
    if cmake --install "$tmp/build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
        expect_whole_tree "$prefix" "$source"
        check_menu_entry "$home" "$prefix"
        check_uninstall "$tmp/build" "$prefix"
    else
        cat "$tmp/install.log"
        fail "cmake --install after play.sh's build failed"
    fi

    cmake -S "$source" -B "$tmp/unbuilt" -DDEMO_TESTS=OFF >/dev/null || { fail "cmake configure failed"; return; }
    local status=0
    cmake --install "$tmp/unbuilt" --prefix "$tmp/refused" >"$tmp/refused.out" 2>"$tmp/refused.err" || status=$?
    [ "$status" -ne 0 ] || fail "cmake --install of an unbuilt tree succeeded"
    [ -e "$tmp/refused" ] && fail "cmake --install of an unbuilt tree installed: $(cd "$tmp/refused" && find . -type f)"
    local ours
    ours=$(grep -c '^ *lumova: ' "$tmp/refused.err")
    [ "$ours" -eq 1 ] || fail "not one refusal line but $ours: $(cat "$tmp/refused.err")"
    grep -q "^ *lumova: .*: run cmake --build $tmp/unbuilt first\$" "$tmp/refused.err" ||
        fail "the refusal does not say what to run: $(cat "$tmp/refused.err")"
}

# check_menu_entry HOME PREFIX: the menu entry of an install into
# PREFIX (HOME/.local) names the launcher by its absolute path, and its
# command, read as a menu reads it and run with a new account's bare PATH
# (no HOME/.local/bin), plays: the demo loads and says so, and Ctrl-C ends
# it with status 0.
check_menu_entry() {
    local home=$1 prefix=$2 entry="$2/share/applications/lumova.desktop"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the per-user menu entry"
    local command=()
    mapfile -d '' command < <(/usr/bin/python3 "$(dirname "$0")/desktop_exec.py" "$entry")
    [ "${command[*]}" = "$prefix/bin/lumova" ] ||
        fail "the per-user menu entry's command is ${command[*]}, not $prefix/bin/lumova ($(grep '^Exec=' "$entry"))"
    [ "${#command[@]}" -ge 1 ] || return
    mkdir -p "$tmp/elsewhere"
    (cd "$tmp/elsewhere" && exec env -i HOME="$home" PATH=/usr/bin:/bin SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        "${command[@]}") >"$tmp/menu.out" 2>"$tmp/menu.err" &
    local pid=$! waited=0
    while ! grep -q '^jee$' "$tmp/menu.out" && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 200 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    kill -INT "$pid" 2>/dev/null
    local status=0
    wait "$pid" || status=$?
    grep -q '^jee$' "$tmp/menu.out" ||
        fail "the per-user menu entry with a bare PATH did not play: status $status, $(cat "$tmp/menu.err")"
    [ "$status" -eq 0 ] || fail "the per-user menu entry's demo ended with status $status after Ctrl-C"
    [ -s "$tmp/menu.err" ] && fail "the per-user menu entry's demo wrote to standard error: $(cat "$tmp/menu.err")"
    true
}

# check_uninstall BUILD PREFIX: the README's uninstall removes every file the
# install put under PREFIX and the demo's own folders, and leaves another
# program's file and the shared folders.
check_uninstall() {
    local build=$1 prefix=$2
    if ! cmake --build "$build" --target uninstall >"$tmp/uninstall.log" 2>&1; then
        cat "$tmp/uninstall.log"
        fail "cmake --build --target uninstall failed"
        return
    fi
    local left
    left=$(cd "$prefix" && find . -type f ! -path ./share/applications/another-program.desktop)
    [ -z "$left" ] && [ -f "$prefix/share/applications/another-program.desktop" ] ||
        fail "after the uninstall: left $left, or removed another program's menu entry"
    left=$(cd "$prefix" && find . -name lumova)
    [ -z "$left" ] || fail "after the uninstall the demo's folders are left: $left"
    [ -d "$prefix/bin" ] && [ -d "$prefix/share/applications" ] || fail "the uninstall removed the shared folders"
}

# The installed launcher's window under a window manager, and the installed
# demo started in a wrong folder (tests/e2e/window_test.py).
check_window() {
    local build=$1 source=$2
    cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || { fail "cmake --install failed"; return; }
    (cd "$tmp" && /usr/bin/python3 "$source/tests/e2e/window_test.py" "$tmp/prefix" "$source/media/icon_48.png") ||
        fail "the installed demo's window"
}

# The installed launcher's default, --integer-scale, --window and --smooth,
# and the build's demo started by hand in the media folder, on a bare X
# screen (tests/e2e/scaling_test.py).
check_scaling() {
    local build=$1 source=$2
    cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || { fail "cmake --install failed"; return; }
    (cd "$tmp" && /usr/bin/python3 "$source/tests/e2e/scaling_test.py" "$build/tools/capture/capture" \
        "$tmp/prefix/bin/lumova" "$build/demo" "$source/media") || fail "the frame is not scaled as asked"
}

the_deb() {
    local out=$1
    local debs=("$out"/*.deb)
    if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        echo "FAIL: expected one .deb in $out, found: ${debs[*]}" >&2
        return 1
    fi
    echo "${debs[0]}"
}

check_deb_build() {
    local build=$1 out=$2
    rm -rf "$out"
    if ! cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1; then
        cat "$tmp/cpack.log"
        fail "cpack -G DEB failed"
        return
    fi
    local deb
    deb=$(the_deb "$out") || { fail "no package"; return; }
    echo "package: $deb"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # The run-time libraries, as dpkg-shlibdeps names them; no -dev package.
    local lib
    for lib in libc6 libstdc++6 libsdl1.2debian libsdl-image1.2 libsdl-mixer1.2; do
        echo "$depends" | tr ',' '\n' | grep -q "^ *$lib\( \|$\)" || fail "Depends lacks $lib"
    done
    echo "$depends" | grep -q -- '-dev' && fail "Depends names a -dev package"
    # The programs are stripped.
    dpkg-deb -x "$deb" "$tmp/root"
    # Installed under /usr, on every PATH: the menu entry names the launcher
    # as it stands.
    grep -qx 'Exec=lumova' "$tmp/root/usr/share/applications/lumova.desktop" ||
        fail "the package's menu entry does not say Exec=lumova: $(grep '^Exec' "$tmp/root/usr/share/applications/lumova.desktop")"
    local kind
    kind=$(file -b "$tmp/root/usr/libexec/lumova/demo")
    case $kind in
        ELF*", stripped"*) ;;
        *) fail "the packaged demo is not a stripped ELF program: $kind" ;;
    esac
}

check_deb_run() {
    local out=$1 deb
    deb=$(the_deb "$out") || { fail "no package"; return; }
    dpkg-deb -x "$deb" "$tmp/root" || { fail "dpkg-deb -x failed"; return; }
    run deb "$tmp/root/usr/bin/lumova"
    expect_full_run deb
}

# The packaged launcher starts its full-screen helper beside the demo: on a
# bare X server the frame fills the screen (the same check as play.sh's).
check_deb_fullscreen() {
    local out=$1 source=$2 deb
    deb=$(the_deb "$out") || { fail "no package"; return; }
    dpkg-deb -x "$deb" "$tmp/root" || { fail "dpkg-deb -x failed"; return; }
    (cd "$tmp" && /usr/bin/python3 "$source/tests/e2e/fullscreen_test.py" \
        "$tmp/root/usr/share/lumova" "$tmp/root/usr/bin/lumova") || fail "the packaged launcher does not fill a bare X screen"
}

check_deb_lintian() {
    local out=$1 deb
    deb=$(the_deb "$out") || { fail "no package"; return; }
    # Errors fail; warnings and the rest are shown for whoever reads the log.
    lintian --fail-on error --display-info --pedantic --show-overrides "$deb" 2>&1 |
        grep -v '^running with root privileges' | tee "$tmp/lintian.log"
    local status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || fail "lintian reports errors (status $status)"
    grep -q '^E: ' "$tmp/lintian.log" && fail "lintian reports errors"
    true
}

case "${1:-}" in
    launcher) check_launcher "$2" "$3" "$4" ;;
    prefix-run) check_prefix_run "$2" ;;
    after-play) check_after_play "$2" ;;
    window) check_window "$2" "$3" ;;
    scaling) check_scaling "$2" "$3" ;;
    deb-build) check_deb_build "$2" "$3" ;;
    deb-run) check_deb_run "$2" ;;
    deb-fullscreen) check_deb_fullscreen "$2" "$3" ;;
    deb-lintian) check_deb_lintian "$2" ;;
    deb-clean) rm -rf "$2" ;;
    *)
        echo "usage: check_install.sh launcher|prefix-run|after-play|window|scaling|deb-build|deb-run|deb-fullscreen|deb-lintian|deb-clean ..." >&2
        exit 2
        ;;
esac
finish
