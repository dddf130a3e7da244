#!/usr/bin/env bash
# Starts the devservice with a temporary state, signs in with the demo account through kesctl,
# shows the user record and the lines, and says how to go on. Everything stays on loopback and
# in a temporary folder; the devservice stops when this script ends.
#   tools/run-dev.sh <build dir> [kesctl command...]   (called by ./kes run)
set -euo pipefail
BUILD=$(cd "${1:?usage: run-dev.sh <build dir> [kesctl command...]}" && pwd)
shift
DEVSERVICE=$BUILD/devservice/devservice
KESCTL=$BUILD/tools/kesctl/kesctl
for f in "$DEVSERVICE" "$KESCTL"; do
  [ -x "$f" ] || { echo "kes run: $f is not built" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kes-run.XXXXXX")
SVC_PID=""
stop() {
  # A connection made in this session goes down with it: nothing started from the temporary
  # folder outlives it.
  if [ -d "$WORK/data/Kestrel" ]; then
    "$KESCTL" disconnect >/dev/null 2>&1 || true
    pkill -f "^$WORK/" 2>/dev/null || true
  fi
  if [ -n "$SVC_PID" ]; then
    kill "$SVC_PID" 2>/dev/null || true
    wait "$SVC_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap stop EXIT
trap 'exit 130' INT TERM

"$DEVSERVICE" --port 0 --state "$WORK/state.json" >"$WORK/devservice.out" 2>"$WORK/devservice.log" &
SVC_PID=$!
# The first start of a build makes the dev CA, which takes a moment.
for _ in $(seq 600); do
  [ -s "$WORK/devservice.out" ] && break
  kill -0 "$SVC_PID" 2>/dev/null || break
  sleep 0.1
done
read -r ORIGIN CA <"$WORK/devservice.out" || true
if [ -z "${ORIGIN:-}" ] || [ -z "${CA:-}" ]; then
  echo "kes run: the devservice did not start:" >&2
  cat "$WORK/devservice.log" >&2
  exit 1
fi

# The client's preferences (token, device id), its components and the host stand-in's state live
# in the temporary folder, not the user's own.
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_STATE_HOME=$WORK/state
export KES_SERVICE_ORIGIN=$ORIGIN KES_EXTRA_CA=$CA
export KES_PUBLIC_IP_ECHO_URL=$ORIGIN/_pub/ip KES_CONNECTIVITY_CHECK_URL=$ORIGIN/_pub/generate_204
export KES_PASSWORD=kestrel-demo
DEMO=demo@kestrel.test

echo "devservice at $ORIGIN (CA $CA)"
echo "\$ kesctl login $DEMO"
"$KESCTL" login "$DEMO"
unset KES_PASSWORD
echo "\$ kesctl me"
"$KESCTL" me
echo "\$ kesctl nodes"
"$KESCTL" nodes
if (($#)); then
  echo "\$ kesctl $*"
  "$KESCTL" "$@"
fi

if [ ! -t 0 ]; then
  echo
  echo "Signed in as $DEMO; the devservice stops now. Run ./kes run in a terminal to keep it up and go on."
  exit 0
fi
cat <<HELP

Signed in as $DEMO. To go on, in another terminal:
  export XDG_CONFIG_HOME=$XDG_CONFIG_HOME XDG_DATA_HOME=$XDG_DATA_HOME XDG_STATE_HOME=$XDG_STATE_HOME
  export KES_SERVICE_ORIGIN=$ORIGIN KES_EXTRA_CA=$CA
  export KES_PUBLIC_IP_ECHO_URL=$KES_PUBLIC_IP_ECHO_URL KES_CONNECTIVITY_CHECK_URL=$KES_CONNECTIVITY_CHECK_URL
  $KESCTL help          # every command
  $KESCTL devices       # the account's devices; revoke one with: $KESCTL revoke <id>
  $KESCTL logout
  ./kes run <command>   # or run one kesctl command right after the sign-in
HELP

echo "The devservice runs until you press Ctrl-C (its log: $WORK/devservice.log)."
wait "$SVC_PID" || true
