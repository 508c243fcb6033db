#!/bin/sh
# Checks `make run` as a newcomer meets it: a fresh clone, built from
# nothing, started on a private X display within a time limit; the login is
# typed through the sandbox as a person types it, the main window must show,
# and then the run is ended (the sandbox stops the program and its servers).
# It says how long `make run` took to the login window and in how many
# build steps. The login driver is no part of `make run`: it is built once
# the login window is there.
#
#   tests/hostshell/shell/program/check-make-run.sh [REPOSITORY] [LIMIT_SECONDS]
#
# REPOSITORY (default: this checkout) is cloned into a temporary folder; the
# program gets a home of its own there. The build log, the run's output and
# the screenshots go to $OUT (default: out/ in that folder). Exit code 0 when
# the main window was seen.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repository=${1:-$(git -C "$here" rev-parse --show-toplevel)}
limit=${2:-3600}
work=$(mktemp -d "${TMPDIR:-/tmp}/velvane-make-run.XXXXXX")
out=${OUT:-$work/out}
mkdir -p "$out" "$work/home"
say() { echo "check-make-run: $*"; }

git clone -q "$repository" "$work/clone"
say "cloned $repository into $work/clone"

# A private display, its number written by the server.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>"$out/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
while [ ! -s "$work/display" ]; do sleep 0.2; done
display=:$(cat "$work/display")
say "display $display"

# make run in a session of its own, so that ending it ends all it started.
cd "$work/clone"
started=$(date +%s)
HOME=$work/home XDG_DATA_HOME=$work/home/data DISPLAY=$display QT_QPA_PLATFORM=xcb \
    setsid timeout "$limit" make run JOBS="${JOBS:-6}" >"$out/make-run.log" 2>&1 &
run=$!

# The program is up once its login window ("登录") is on the display.
until xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"登录"'; do
    if ! kill -0 "$run" 2>/dev/null; then
        say "make run ended before the login window showed; see $out/make-run.log"
        tail -20 "$out/make-run.log"
        exit 1
    fi
    sleep 1
done
steps=$(grep -o '^\[[0-9]*/[0-9]*\]' "$out/make-run.log" | tail -1 | tr -d '[]' | cut -d/ -f2)
say "the login window after $(($(date +%s) - started)) s of make run, which built in ${steps:-no} steps"

cmake --build build -j "${JOBS:-6}" --target velvane_login_driver >"$out/driver-build.log" 2>&1
status=0
build/tests-bin/velvane_login_driver --display "$display" --output "$out" || status=$?
kill -TERM "-$run" 2>/dev/null || true
wait "$run" || true
tail -3 "$out/make-run.log"
if [ "$status" -eq 0 ]; then
    say "logged in through the sandbox, the main window was shown; screenshots in $out"
else
    say "the main window was not seen; see $out"
fi
exit "$status"
