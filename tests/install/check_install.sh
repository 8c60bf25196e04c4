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
#   check_install.sh deb-build SOURCE OUT            the README's package (tools/setup.sh deb) from a
#                                                    copy of SOURCE, into OUT; check its control data
#   check_install.sh deb-reproducible SOURCE OUT     the same from another copy, at another path, later,
#                                                    with another umask, time zone and locale: the same bytes
#   check_install.sh deb-run OUT                     unpack OUT's .deb with dpkg-deb -x and play it
#   check_install.sh deb-fullscreen OUT SOURCE       its launcher on an X server without a window manager
#   check_install.sh deb-lintian OUT                 lintian on OUT's .deb: no errors, no warnings
#   check_install.sh deb-clean OUT                   remove OUT
#   check_install.sh source-builddeps SOURCE         dpkg-checkbuilddeps passes here, and names each
#                                                    Build-Depends package that is missing
#   check_install.sh source-chroot SOURCE OUT        the same in a new chroot with nothing but
#                                                    build-essential: dpkg-checkbuilddeps names every
#                                                    Build-Depends, apt-get build-dep, the build passes,
#                                                    and its packages are this machine's, byte for byte
#   check_install.sh source-build SOURCE OUT         dpkg-buildpackage -us -uc -b in a copy of SOURCE
#   check_install.sh source-lintian OUT              lintian on its .changes: no errors, no warnings
#   check_install.sh source-autopkgtest OUT          its autopkgtest with the null runner (as root):
#                                                    installs the package, plays it, removes it
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)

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
    verdict=$(awk -f "$HERE/full_run.awk" "$tmp/$name.out")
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

# The application id a build folder was configured with.
app_id_of() { sed -n 's/^LUMOVA_APP_ID:STRING=//p' "$1/CMakeCache.txt"; }

# Every file an install puts under its prefix (the default layout), with the
# build's application id.
installed_files() {
    echo "bin/lumova libexec/lumova/demo libexec/lumova/fullscreen.py
share/applications/lumova.desktop share/metainfo/$1.metainfo.xml
share/icons/hicolor/48x48/apps/lumova.png share/icons/hicolor/256x256/apps/lumova.png
share/man/man6/lumova.6.gz share/doc/lumova/copyright"
}

# expect_whole_tree PREFIX SOURCE APP_ID: every file above, and the media.
expect_whole_tree() {
    local p=$1 source=$2 f
    for f in $(installed_files "$3"); do
        [ -f "$p/$f" ] || fail "not installed: $f"
    done
    local want got
    want=$(cd "$source/media" && ls | grep -v '^icon_' | sort)
    got=$(cd "$p/share/lumova" 2>/dev/null && ls | sort)
    [ "$want" = "$got" ] || fail "installed media differ from media/: $(diff <(echo "$want") <(echo "$got") | tr '\n' ' ')"
}

check_launcher() {
    local build=$1 source=$2 version=$3
    local p="$tmp/prefix" app_id
    app_id=$(app_id_of "$build")
    cmake --install "$build" --prefix "$p" >/dev/null || { fail "cmake --install failed"; return; }

    expect_whole_tree "$p" "$source" "$app_id"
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
    appstreamcli validate --no-net --pedantic "$p/share/metainfo/$app_id.metainfo.xml" ||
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
        expect_whole_tree "$prefix" "$source" "$(app_id_of "$tmp/build")"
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

# copy_sources SOURCE DEST: the sources as a packager gets them, at DEST: a
# clone of the last commit (so git knows its time), with the working tree's
# changes laid over it, so that what is tested is what is on disk. Sources
# that are not a git checkout are copied as they are.
copy_sources() {
    local source=$1 dest=$2
    mkdir -p "$(dirname "$dest")"
    if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
        git clone -q "$source" "$dest" || return 1
        (cd "$source" && git ls-files -z -co --exclude-standard) |
            while IFS= read -r -d '' f; do [ -e "$source/$f" ] && printf '%s\0' "$f"; done |
            (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$dest" || return 1
        (cd "$source" && git ls-files -z --deleted) | (cd "$dest" && xargs -0 -r rm -f --)
    else
        mkdir -p "$dest" && (cd "$source" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$dest"
    fi
}

# deb_from_copy SOURCE DIR: the README's route in a copy of SOURCE at
# DIR/lumova, built in DIR/build; prints the package's path.
deb_from_copy() {
    local source=$1 dir=$2
    copy_sources "$source" "$dir/lumova" || { echo "FAIL: could not copy $source to $dir/lumova" >&2; return 1; }
    if ! bash "$dir/lumova/tools/setup.sh" deb "$dir/build" >"$dir/build.log" 2>&1; then
        cat "$dir/build.log" >&2
        echo "FAIL: tools/setup.sh deb failed in $dir" >&2
        return 1
    fi
    the_deb "$dir/build"
}

check_deb_build() {
    local source=$1 out=$2
    rm -rf "$out"
    mkdir -p "$out"
    local deb
    deb=$(deb_from_copy "$source" "$out/first") || { fail "no package"; return; }
    cp "$deb" "$out/"
    deb=$(the_deb "$out") || { fail "no package"; return; }
    echo "package: $deb"
    sha256sum "$deb"
    local version
    version=$(sed -n '1s/^lumova (\([^)]*\)).*/\1/p' "$source/debian/changelog")
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version $(dpkg-deb -f "$deb" Version), not the changelog's $version"
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "Section $(dpkg-deb -f "$deb" Section), not games"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # The run-time libraries, as dpkg-shlibdeps names them; no -dev package.
    local lib
    for lib in libc6 libstdc++6 libsdl1.2debian libsdl-image1.2 libsdl-mixer1.2 python3; do
        echo "$depends" | tr ',' '\n' | grep -q "^ *$lib\( \|$\)" || fail "Depends lacks $lib"
    done
    echo "$depends" | grep -q -- '-dev' && fail "Depends names a -dev package"
    # A game's place: the launcher in /usr/games, the media in /usr/share/games.
    dpkg-deb -x "$deb" "$tmp/root"
    [ -x "$tmp/root/usr/games/lumova" ] || fail "no launcher /usr/games/lumova"
    [ -e "$tmp/root/usr/bin" ] && fail "the package has a /usr/bin"
    [ -f "$tmp/root/usr/share/games/lumova/soikkelimetsa.mp3" ] || fail "no media in /usr/share/games/lumova"
    [ -f "$tmp/root/usr/share/doc/lumova/changelog.gz" ] || fail "no changelog.gz"
    # Installed under /usr, /usr/games on every PATH: the menu entry names the launcher
    # as it stands.
    grep -qx 'Exec=lumova' "$tmp/root/usr/share/applications/lumova.desktop" ||
        fail "the package's menu entry does not say Exec=lumova: $(grep '^Exec' "$tmp/root/usr/share/applications/lumova.desktop")"
    # The programs are stripped.
    local kind
    kind=$(file -b "$tmp/root/usr/libexec/lumova/demo")
    case $kind in
        ELF*", stripped"*) ;;
        *) fail "the packaged demo is not a stripped ELF program: $kind" ;;
    esac
    # The archives' members in order, owned by root, all of one time.
    local member listing
    for member in ctrl fsys; do
        listing=$(dpkg-deb --$member-tarfile "$deb" | tar -tv --full-time)
        [ "$(echo "$listing" | awk '{print $6}')" = "$(echo "$listing" | awk '{print $6}' | LC_ALL=C sort)" ] ||
            fail "$member.tar's members are not sorted"
        echo "$listing" | awk '$2 != "root/root" { exit 1 }' || fail "$member.tar has members not owned by root"
        [ "$(echo "$listing" | awk '{print $4, $5}' | sort -u | wc -l)" -eq 1 ] ||
            fail "$member.tar's members have more than one time"
    done
}

# A second build of the package from another copy of the sources, at another
# path and depth, some seconds later, with another umask, time zone and
# locale, gives the same bytes. Where they differ, diffoscope says how.
check_deb_reproducible() {
    local source=$1 out=$2 first second
    first=$(the_deb "$out") || { fail "no first package"; return; }
    second=$(umask 0002 && export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 &&
        deb_from_copy "$source" "$out/second/at/another/depth") || { fail "no second package"; return; }
    sha256sum "$first" "$second"
    if ! cmp -s "$first" "$second"; then
        fail "two builds of the same sources differ"
        if command -v diffoscope >/dev/null; then
            diffoscope --text - "$first" "$second" | head -n 200
        fi
    fi
}

check_deb_run() {
    local out=$1 deb
    deb=$(the_deb "$out") || { fail "no package"; return; }
    dpkg-deb -x "$deb" "$tmp/root" || { fail "dpkg-deb -x failed"; return; }
    run deb "$tmp/root/usr/games/lumova"
    expect_full_run deb
}

# The packaged launcher starts its full-screen helper beside the demo: on a
# bare X server the frame fills the screen (the same check as play.sh's).
check_deb_fullscreen() {
    local out=$1 source=$2 deb
    deb=$(the_deb "$out") || { fail "no package"; return; }
    dpkg-deb -x "$deb" "$tmp/root" || { fail "dpkg-deb -x failed"; return; }
    (cd "$tmp" && /usr/bin/python3 "$source/tests/e2e/fullscreen_test.py" \
        "$tmp/root/usr/share/games/lumova" "$tmp/root/usr/games/lumova") || fail "the packaged launcher does not fill a bare X screen"
}

check_deb_lintian() {
    local out=$1 deb
    deb=$(the_deb "$out") || { fail "no package"; return; }
    lintian_clean "$deb"
}

# lintian_clean FILE: errors and warnings fail; the rest is shown for whoever
# reads the log.
lintian_clean() {
    lintian --fail-on error,warning --display-info --pedantic --show-overrides "$1" 2>&1 |
        grep -v '^running with root privileges' | tee "$tmp/lintian.log"
    local status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || fail "lintian reports errors or warnings (status $status)"
    grep -q '^[EW]: ' "$tmp/lintian.log" && fail "lintian reports errors or warnings"
    true
}

# The names of the packages debian/control's Build-Depends lists.
build_depends() {
    sed -n '/^Build-Depends:/,/^[^ ]/p' "$1/debian/control" | sed 's/^Build-Depends://' |
        tr ',' '\n' | sed -n 's/^[[:space:]]*\([a-z0-9][a-z0-9.+-]*\).*/\1/p'
}

# Build-Depends: dpkg-checkbuilddeps passes on this machine, which has them
# all; on a machine without one of them (this machine's package database
# with that package left out) it fails and names it.
check_source_builddeps() {
    local source=$1
    (cd "$source" && dpkg-checkbuilddeps) || fail "dpkg-checkbuilddeps fails on this machine"
    local status_file=${DPKG_ADMINDIR:-/var/lib/dpkg}/status
    local packages
    packages=$(build_depends "$source")
    [ -n "$packages" ] || { fail "no Build-Depends read from debian/control"; return; }
    local p said
    for p in $packages; do
        # The package left out, and every package that provides it (debhelper
        # provides debhelper-compat, pkgconf provides pkg-config).
        mkdir -p "$tmp/db-$p/updates"
        awk -v drop="$p" 'BEGIN { RS = ""; ORS = "\n\n" }
            $0 !~ ("(^|\n)Package: " drop "\n") && $0 !~ ("(^|\n)Provides:([^\n]*[ ,])? *" drop "([ ,(]|\n|$)")' \
            "$status_file" >"$tmp/db-$p/status"
        said=$(cd "$source" && dpkg-checkbuilddeps --admindir="$tmp/db-$p" 2>&1) &&
            { fail "dpkg-checkbuilddeps passes without $p"; continue; }
        echo "without $p: $said"
        echo "$said" | grep -q "Unmet build dependencies:.*\b$p\b" ||
            fail "without $p, dpkg-checkbuilddeps does not name $p: $said"
    done
}

# Build-Depends complete: in a chroot made afresh from this machine's package
# sources with nothing but the essential packages and build-essential
# (mmdebstrap's buildd variant), dpkg-checkbuilddeps fails and names every
# package of Build-Depends; apt-get build-dep installs them; then it passes
# and dpkg-buildpackage builds the package.
check_source_chroot() {
    local source=$1 out=$2
    rm -rf "$out"
    mkdir -p "$out/result"
    copy_sources "$source" "$out/lumova" || { fail "could not copy the sources"; return; }
    # The package's time comes from its changelog; the build needs no history.
    rm -rf "$out/lumova/.git"
    cat >"$out/inside.sh" <<'EOF'
set -u
cd /build/lumova || exit 1
if dpkg-checkbuilddeps >/build/before.txt 2>&1; then
    echo "dpkg-checkbuilddeps passes before the Build-Depends are installed"
    exit 1
fi
apt-get build-dep -y -q . >/build/build-dep.log 2>&1 || { tail -n 20 /build/build-dep.log; exit 1; }
dpkg-checkbuilddeps || exit 1
dpkg-buildpackage -us -uc -b >/build/build.log 2>&1 || { tail -n 40 /build/build.log; exit 1; }
EOF
    local mirror=http://deb.debian.org/debian sources suite
    for sources in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
        if [ -s "$sources" ]; then mirror=$sources; break; fi
    done
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    if ! mmdebstrap --quiet --variant=buildd "$suite" /dev/null "$mirror" \
        --customize-hook='mkdir -p "$1/build"' \
        --customize-hook="copy-in $out/lumova $out/inside.sh /build" \
        --customize-hook='chroot "$1" sh /build/inside.sh' \
        --customize-hook="sync-out /build $out/result" </dev/null >"$out/mmdebstrap.log" 2>&1; then
        tail -n 40 "$out/mmdebstrap.log"
        fail "the build in a clean chroot failed"
        return
    fi
    local said p
    said=$(cat "$out/result/before.txt")
    echo "before the Build-Depends: $said"
    for p in $(build_depends "$source"); do
        grep -q "Unmet build dependencies:.*\b$p\b" <<<"$said" || fail "the bare chroot's dpkg-checkbuilddeps does not name $p"
    done
    ls "$out/result"
    sha256sum "$out"/result/*.deb
    ls "$out"/result/lumova_*.deb >/dev/null 2>&1 || { fail "no package from the clean chroot"; return; }

    # The same bytes as a build on this machine, from another folder and with
    # whatever else it has installed (a compiler cache, say): a rebuilder in
    # its own chroot gets the package a distribution shipped.
    local here=$out/here/at/another/depth
    copy_sources "$source" "$here/lumova" || { fail "could not copy the sources"; return; }
    rm -rf "$here/lumova/.git"
    if ! (cd "$here/lumova" && dpkg-buildpackage -us -uc -b) >"$here/build.log" 2>&1; then
        tail -n 40 "$here/build.log"
        fail "dpkg-buildpackage on this machine failed"
        return
    fi
    local deb name
    for deb in "$out"/result/*.deb; do
        name=$(basename "$deb")
        sha256sum "$here/$name"
        if ! cmp -s "$deb" "$here/$name"; then
            fail "$name from the clean chroot differs from this machine's"
            if command -v diffoscope >/dev/null; then
                diffoscope --text - "$deb" "$here/$name" | head -n 60
            fi
        fi
    done
}

check_source_build() {
    local source=$1 out=$2
    rm -rf "$out"
    copy_sources "$source" "$out/lumova" || { fail "could not copy the sources"; return; }
    if ! (cd "$out/lumova" && dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1; then
        tail -n 60 "$out/build.log"
        fail "dpkg-buildpackage -us -uc -b failed"
        return
    fi
    ls "$out"
    sha256sum "$out"/*.deb
    local deb
    deb=$(ls "$out"/lumova_*.deb)
    dpkg-deb -f "$deb" Package Version Section Depends Recommends
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "Section is not games"
    local listing
    listing=$(dpkg-deb -c "$deb")
    grep -q ' \./usr/games/lumova$' <<<"$listing" || fail "no /usr/games/lumova in the package"
}

check_source_lintian() {
    local out=$1 changes
    changes=$(ls "$out"/*.changes 2>/dev/null | head -n 1)
    [ -f "$changes" ] || { fail "no .changes in $out"; return; }
    lintian_clean "$changes"
}

# The package's own test, as autopkgtest runs it on the machine itself (the
# null runner): it installs the package and what the test needs, runs
# debian/tests/plays-headless from the source tree, and leaves them installed;
# so the package is removed again here, and the test is not run where lumova
# was installed already (it would be replaced, then removed).
check_source_autopkgtest() {
    local out=$1 deb
    deb=$(ls "$out"/lumova_*_*.deb 2>/dev/null | head -n 1)
    [ -f "$deb" ] || { fail "no package in $out"; return; }
    if [ "$(id -u)" -ne 0 ]; then
        echo "source-autopkgtest: the null runner installs the package, which takes root; skipped"
        exit 77
    fi
    if dpkg-query -W -f='${db:Status-Abbrev}' lumova 2>/dev/null | grep -q '^[ih]i'; then
        echo "source-autopkgtest: lumova is installed on this machine already; not replaced, skipped"
        exit 77
    fi
    local status=0
    autopkgtest --no-built-binaries --output-dir "$tmp/autopkgtest" "$deb" "$out/lumova" -- null \
        >"$tmp/autopkgtest.log" 2>&1 || status=$?
    # Whatever happened, the package goes again.
    if dpkg-query -W -f='${db:Status-Abbrev}' lumova 2>/dev/null | grep -q '^.[^n]'; then
        apt-get -o DPkg::Lock::Timeout=600 purge -y -qq lumova >"$tmp/purge.log" 2>&1 ||
            { cat "$tmp/purge.log"; fail "could not remove lumova after the test"; }
    fi
    grep -v '^autopkgtest \[[0-9:]*\]: @@@' "$tmp/autopkgtest.log" | tail -n 40
    [ "$status" -eq 0 ] || fail "autopkgtest failed (status $status)"
    grep -q '^plays-headless *PASS' "$tmp/autopkgtest/summary" || fail "plays-headless did not pass: $(cat "$tmp/autopkgtest/summary")"
    [ -e /usr/games/lumova ] && fail "/usr/games/lumova is still there after the test"
    true
}

case "${1:-}" in
    launcher) check_launcher "$2" "$3" "$4" ;;
    prefix-run) check_prefix_run "$2" ;;
    after-play) check_after_play "$2" ;;
    window) check_window "$2" "$3" ;;
    scaling) check_scaling "$2" "$3" ;;
    deb-build) check_deb_build "$2" "$3" ;;
    deb-reproducible) check_deb_reproducible "$2" "$3" ;;
    deb-run) check_deb_run "$2" ;;
    deb-fullscreen) check_deb_fullscreen "$2" "$3" ;;
    deb-lintian) check_deb_lintian "$2" ;;
    deb-clean) rm -rf "$2" ;;
    source-builddeps) check_source_builddeps "$2" ;;
    source-build) check_source_build "$2" "$3" ;;
    source-chroot) check_source_chroot "$2" "$3" ;;
    source-lintian) check_source_lintian "$2" ;;
    source-autopkgtest) check_source_autopkgtest "$2" ;;
    *)
        echo "usage: check_install.sh launcher|prefix-run|after-play|window|scaling|deb-build|deb-reproducible|deb-run|deb-fullscreen|deb-lintian|deb-clean|source-builddeps|source-chroot|source-build|source-lintian|source-autopkgtest ..." >&2
        exit 2
        ;;
esac
finish
