#!/bin/sh
# Runs a test program in a network and mount namespace of its own, where
# only a loopback exists, so nothing the test does can reach a real host,
# and where the name dualstack.test resolves first to an IPv6 address on
# that loopback (fd00:dead::1), then to 127.0.0.1: the dual-stack host of
# dualstackhost.h. Where no namespace can be made, the program runs as it
# is, without VELVANE_PRIVATE_NETWORK, and its cases that need one say why.
#
#   privatenetwork.sh PROGRAM [ARGS...]
set -u

if [ "${VELVANE_PRIVATE_NETWORK:-}" != "entering" ]; then
    # A user who is not root maps himself to root in a user namespace of
    # his own, which may then make network and mount namespaces too.
    if [ "$(id -u)" = 0 ]; then userns=""; else userns="--user --map-root-user"; fi
    # shellcheck disable=SC2086
    if unshare $userns --net --mount --propagation private true 2>/dev/null; then
        VELVANE_PRIVATE_NETWORK=entering exec unshare $userns --net --mount --propagation private "$0" "$@"
    fi
    echo "privatenetwork.sh: no network namespace can be made here; running without one" >&2
    unset VELVANE_PRIVATE_NETWORK
    exec "$@"
fi

# fail REASON PROGRAM [ARGS...]
fail() {
    echo "privatenetwork.sh: $1; running without the private network" >&2
    VELVANE_PRIVATE_NETWORK_ERROR="$1"
    export VELVANE_PRIVATE_NETWORK_ERROR
    unset VELVANE_PRIVATE_NETWORK
    shift
    exec "$@"
}

ip link set lo up 2>/dev/null || fail "loopback could not be brought up" "$@"
ip -6 addr add fd00:dead::1/128 dev lo nodad 2>/dev/null || fail "no IPv6 address on loopback" "$@"
# An IPv4 address beside 127.0.0.1, as a user's machine has: a lookup that
# asks only for the families with an address configured (AI_ADDRCONFIG, as
# Qt's does) counts no loopback address, and would find no IPv4 here.
ip addr add 198.18.0.1/32 dev lo 2>/dev/null || fail "no second IPv4 address on loopback" "$@"

dir=$(mktemp -d "${TMPDIR:-/tmp}/privatenetwork.XXXXXX") || fail "no folder for the name files" "$@"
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
    [ -e "/etc/$name" ] || fail "/etc/$name is missing, so nothing can be mounted over it" "$@"
    mount --bind "$dir/$name" "/etc/$name" 2>/dev/null || fail "/etc/$name could not be replaced" "$@"
done

VELVANE_PRIVATE_NETWORK=1
export VELVANE_PRIVATE_NETWORK
exec "$@"
