#!/usr/bin/env bash
# Starts the devservice with a temporary state and the client against it. Everything stays on
# loopback and in a temporary folder; the devservice stops when this script ends.
#   tools/run-dev.sh <build dir>                          the real window (called by ./kes run): on
#       the display, or, with none, under Xvfb signed in, writing a screenshot of it
#   tools/run-dev.sh <build dir> --headless [kesctl command...]   signs in through kesctl, shows
#       the user record and the lines, and says how to go on
set -euo pipefail
BUILD=$(cd "${1:?usage: run-dev.sh <build dir> [kesctl command...]}" && pwd)
shift
MODE=window
if [ "${1:-}" = "--headless" ]; then
  MODE=headless
  shift
fi
DEVSERVICE=$BUILD/devservice/devservice
KESCTL=$BUILD/tools/kesctl/kesctl
KESTREL=$BUILD/bin/kestrel
for f in "$DEVSERVICE" "$KESCTL" "$KESTREL"; do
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
# The stand-in has no elevation to ask for: the window runs as it is.
export KES_FAKE_ELEVATED=1
if [ "$MODE" = window ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    unset KES_PASSWORD
    echo "Opening the window; sign in with $DEMO / kestrel-demo. The devservice stops when it is closed."
    rc=0
    "$KESTREL" || rc=$?
    if ((rc != 0)); then
      echo "kes run: kestrel ended with $rc" >&2
      exit "$rc"
    fi
    exit 0
  fi
  # No display: signed in first, so the window opens on the frame, shown under Xvfb and
  # photographed once it has had a moment to load the account and the lines.
  "$KESCTL" login "$DEMO" >/dev/null
  unset KES_PASSWORD
  SHOT=$BUILD/run-shots/kestrel-$(date +%Y%m%d-%H%M%S).png
  mkdir -p "$(dirname "$SHOT")"
  echo "No display: the window runs under Xvfb, signed in as $DEMO."
  # A program that ends before its first frame leaves its exit code in kestrel.rc.
  KES_FIRST_FRAME=report xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
    "$1" >"$2/kestrel.out" 2>"$2/kestrel.log" &
    pid=$!
    for _ in $(seq 300); do grep -q firstFrame "$2/kestrel.out" 2>/dev/null && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if ! kill -0 $pid 2>/dev/null; then
      rc=0
      wait $pid || rc=$?
      echo $rc >"$2/kestrel.rc"
      exit 0
    fi
    grep -q firstFrame "$2/kestrel.out" && echo "The window is up."
    sleep 4
    import -window root -crop 1280x720+10+10 +repage "$3" 2>/dev/null
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    true' _ "$KESTREL" "$WORK" "$SHOT"
  if [ -s "$WORK/kestrel.rc" ]; then
    rc=$(cat "$WORK/kestrel.rc")
    echo "kes run: kestrel ended with $rc before its window came up:" >&2
    cat "$WORK/kestrel.log" >&2
    exit $((rc == 0 ? 1 : rc))
  fi
  if [ -s "$SHOT" ]; then
    echo "Screenshot of the window after sign-in: $SHOT"
  else
    echo "kes run: the window did not come up:" >&2
    cat "$WORK/kestrel.log" >&2
    exit 1
  fi
  echo "With a display, ./kes run opens the window there; ./kes run --headless drives the client through kesctl."
  exit 0
fi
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
  echo "Signed in as $DEMO; the devservice stops now. Run ./kes run --headless in a terminal to keep it up and go on."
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
  ./kes run --headless <command>   # or run one kesctl command right after the sign-in
HELP

echo "The devservice runs until you press Ctrl-C (its log: $WORK/devservice.log)."
wait "$SVC_PID" || true
