#!/bin/sh
# Runs a test program in a network and mount namespace of its own, where
# only a loopback exists, so nothing the test does can reach a real host,
# and where the name dualstack.test resolves first to an IPv6 address on
# that loopback (fd00:dead::1), then to 127.0.0.1: the dual-stack host of
# dualstackhost.h. Where the private network cannot be made, the program
# runs as it is, without VELVANE_PRIVATE_NETWORK and with the reason in
# VELVANE_PRIVATE_NETWORK_ERROR: its cases that need the network skip with
# that reason, or fail with it under CI=true (rigskip.h).
#
#   privatenetwork.sh PROGRAM [ARGS...]
set -u

# fail REASON PROGRAM [ARGS...]
fail() {
    echo "privatenetwork.sh: $1; running without the private network" >&2
    VELVANE_PRIVATE_NETWORK_ERROR="$1"
    export VELVANE_PRIVATE_NETWORK_ERROR
    unset VELVANE_PRIVATE_NETWORK
    shift
    exec "$@"
}

# needs COMMAND PACKAGE PROGRAM [ARGS...]
needs() {
    command -v "$1" >/dev/null 2>&1 && return 0
    reason="the $1 command is not installed (Debian package $2)"
    shift 2
    fail "$reason" "$@"
}

# run REASON COMMAND [ARGS...]: on failure, says the reason with the
# command's own message and returns 1.
run() {
    reason=$1
    shift
    said=$("$@" 2>&1) || { echo "${reason} (${said:-exit status $?})"; return 1; }
}

# Sets up the network and the name files of the namespace the shell is in;
# on failure says why and returns 1.
setup() {
    run "loopback could not be brought up" ip link set lo up || return 1
    run "no IPv6 address on loopback" ip -6 addr add fd00:dead::1/128 dev lo nodad || return 1
    # An IPv4 address beside 127.0.0.1, as a user's machine has: a lookup that
    # asks only for the families with an address configured (AI_ADDRCONFIG, as
    # Qt's does) counts no loopback address, and would find no IPv4 here.
    run "no second IPv4 address on loopback" ip addr add 198.18.0.1/32 dev lo || return 1

    dir=$(mktemp -d "${TMPDIR:-/tmp}/privatenetwork.XXXXXX") || { echo "no folder for the name files"; return 1; }
    cat >"$dir/hosts" <<HOSTS
127.0.0.1 localhost
::1 localhost ip6-localhost ip6-loopback
fd00:dead::1 dualstack.test
127.0.0.1 dualstack.test
HOSTS
    # The address selection table of RFC 3484, spelled out so that no local
    # gai.conf changes it: a global IPv6 address comes before IPv4.
    cat >"$dir/gai.conf" <<GAI
precedence ::1/128 50
precedence ::/0 40
precedence 2002::/16 30
precedence ::/96 20
precedence ::ffff:0:0/96 10
GAI
    for name in hosts gai.conf; do
        [ -e "/etc/$name" ] || { echo "/etc/$name is missing, so nothing can be mounted over it"; return 1; }
        run "/etc/$name could not be replaced" mount --bind "$dir/$name" "/etc/$name" || return 1
    done
}

case "${VELVANE_PRIVATE_NETWORK:-}" in
trial)
    # In namespaces thrown away after this: can the network be set up?
    setup
    status=$?
    rm -rf "${dir:-}"
    exit "$status"
    ;;
entering)
    if ! why=$(setup); then
        # The trial just now succeeded; the program would run in a namespace
        # without a working loopback, where its every case goes wrong.
        echo "privatenetwork.sh: $why, although the trial succeeded" >&2
        exit 1
    fi
    VELVANE_PRIVATE_NETWORK=1
    export VELVANE_PRIVATE_NETWORK
    exec "$@"
    ;;
esac

needs unshare util-linux "$@"
needs mount mount "$@"
needs ip iproute2 "$@"
# A user who is not root maps himself to root in a user namespace of his
# own, which may then make network and mount namespaces too.
if [ "$(id -u)" = 0 ]; then userns=""; else userns="--user --map-root-user"; fi
# shellcheck disable=SC2086
refusal=$(unshare $userns --net --mount --propagation private true 2>&1) ||
    fail "no network namespace can be made here (unshare: ${refusal:-no reason given})" "$@"
# A trial first: where the network cannot be set up, the program runs
# outside, on the machine's own loopback, rather than in a namespace where
# no loopback works.
# shellcheck disable=SC2086
why=$(VELVANE_PRIVATE_NETWORK=trial unshare $userns --net --mount --propagation private "$0" 2>&1) || fail "$why" "$@"
# shellcheck disable=SC2086
VELVANE_PRIVATE_NETWORK=entering exec unshare $userns --net --mount --propagation private "$0" "$@"
