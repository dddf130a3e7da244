#!/usr/bin/env bash
# The network of the real-tunnel road: two namespaces of our own, the client's and the node's,
# joined by a veth pair, then runs the given program in the client's namespace:
#
#   client ns  c0 198.18.0.2/24 ── veth ── n0 198.18.0.1/24  node ns
#              default via 198.18.0.1                     lo: 198.18.1.1 (the service)
#                                                             198.18.2.1 (the node's exit)
#
# The node has no route anywhere else and forwards nothing: what reaches it through the tunnel
# is delivered to the service with its source rewritten to the node's exit address. Addresses
# are from the benchmarking range (198.18.0.0/15) and exist only inside the two namespaces.
# Whatever ends the program, the namespaces, the veth pair and every process in them go.
#
#   netns_rig.sh PROGRAM [ARGS…]   (root) the program learns the rig from KES_RIG_* variables
# Exits 77 (skip) with the reason when namespaces or tunnel devices cannot be made here.
set -u

skip() {
  echo "netns_rig: skipped: $*"
  exit 77
}
[ "$#" -ge 1 ] || {
  echo "usage: netns_rig.sh PROGRAM [ARGS…]" >&2
  exit 2
}
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
[ -c /dev/net/tun ] || skip "no /dev/net/tun on this machine"
for tool in ip wireguard-go wg nft; do
  command -v "$tool" >/dev/null || {
    echo "netns_rig: $tool is missing (./kes deps installs it)" >&2
    exit 1
  }
done

tag=kes$$
C=$tag-c N=$tag-n
NODE_IF=${tag}w

end_namespace() {
  local ns=$1 pids
  pids=$(ip netns pids "$ns" 2>/dev/null)
  if [ -n "$pids" ]; then
    kill -TERM $pids 2>/dev/null
    for _ in $(seq 20); do
      pids=$(ip netns pids "$ns" 2>/dev/null)
      [ -z "$pids" ] && break
      sleep 0.1
    done
    [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
  fi
  ip netns delete "$ns" 2>/dev/null
}

# A rig whose script was killed outright (no trap ran) is cleared by the next one.
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^kes[0-9]+-[cn]$'); do
  owner=${ns#kes}
  owner=${owner%-*}
  kill -0 "$owner" 2>/dev/null || end_namespace "$ns"
done

cleanup() {
  end_namespace "$C"
  end_namespace "$N"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

ip netns add "$C" 2>/dev/null || skip "cannot make a network namespace here"
ip netns add "$N" || skip "cannot make a second network namespace"
set -e
ip -n "$C" link set lo up
ip -n "$N" link set lo up
ip -n "$C" link add c0 type veth peer name n0 netns "$N"
ip -n "$C" address add 198.18.0.2/24 dev c0
ip -n "$N" address add 198.18.0.1/24 dev n0
ip -n "$C" link set c0 up
ip -n "$N" link set n0 up
ip -n "$C" route add default via 198.18.0.1 dev c0
ip -n "$N" address add 198.18.1.1/32 dev lo
ip -n "$N" address add 198.18.2.1/32 dev lo
printf 'table ip kes {\n chain in {\n  type nat hook input priority 100;\n  iifname "%s" snat ip to 198.18.2.1\n }\n}\n' \
  "$NODE_IF" | ip netns exec "$N" nft -f -
set +e

export KES_RIG_CLIENT_NS=$C KES_RIG_NODE_NS=$N KES_RIG_NODE_IF=$NODE_IF
export KES_RIG_CLIENT_IF=c0 KES_RIG_CLIENT_ADDR=198.18.0.2 KES_RIG_NODE_ADDR=198.18.0.1
export KES_RIG_SERVICE_ADDR=198.18.1.1 KES_RIG_EXIT_ADDR=198.18.2.1
ip netns exec "$C" "$@"
exit $?
