#!/bin/sh
# The threads of a started program at rest: velvaneapp from an install
# folder runs under the sandbox of `make run` on a private X display, the
# login is typed, and once the main window has been shown for a while the
# program's threads are counted and listed by name, together with whether
# it maps Qt WebEngine or a software OpenGL driver.
#
#   bench/hostshell/idle-threads.sh [INSTALL_FOLDER] [BUILD_FOLDER] [REST_SECONDS]
#
# INSTALL_FOLDER (default: BUILD_FOLDER/bin) is copied first, as the sandbox
# rewrites its config.ini for the run; BUILD_FOLDER (default: build/ of this
# checkout) gives velvane_sandbox and velvane_login_driver.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${2:-$here/../../build}
install=${1:-$build/bin}
rest=${3:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/velvane-idle.XXXXXX")
trap 'kill "$run" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
run=
mkdir -p "$work/home"
cp -a "$install" "$work/install"

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.2; done
display=:$(cat "$work/display")

HOME=$work/home XDG_DATA_HOME=$work/home/data DISPLAY=$display QT_QPA_PLATFORM=xcb \
    "$build/tests-bin/velvane_sandbox" --install "$work/install" --work "$work/sandbox" \
    -- "$work/install/velvaneapp" >"$work/run.log" 2>&1 &
run=$!
"$build/tests-bin/velvane_login_driver" --display "$display" --output "$work" >/dev/null
sleep "$rest"

pid=
for candidate in $(pgrep -x velvaneapp); do
    if [ "$(readlink "/proc/$candidate/exe")" = "$work/install/velvaneapp" ]; then
        pid=$candidate
    fi
done
[ -n "$pid" ] || { echo "idle-threads: the program is not running"; exit 1; }
echo "threads: $(ls "/proc/$pid/task" | wc -l)"
cat /proc/"$pid"/task/*/comm | sort | uniq -c | sort -rn
printf 'maps Qt WebEngine: '
grep -q libQt6WebEngineCore "/proc/$pid/maps" && echo yes || echo no
printf 'maps a software OpenGL driver: '
grep -qE 'swrast|llvmpipe|libgallium|_mesa' "/proc/$pid/maps" && echo yes || echo no
