"""Runs a check again in a D-Bus session of its own (dbus-run-session), with a fresh runtime
folder and none of the caller's display, bus or desktop settings, so that what it sees on the bus
is only what it starts itself."""
import os
import shutil
import subprocess
import sys
import tempfile

LEFT_BEHIND = ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")


def run_again_in_own_session(script, marker, prefix, also_left_behind=()):
    """Starts `script` with the arguments of this run inside its own session, `marker` set to
    "1" there; returns its exit code."""
    runtime = tempfile.mkdtemp(prefix=prefix)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    env[marker] = "1"
    for name in LEFT_BEHIND + tuple(also_left_behind):
        env.pop(name, None)
    try:
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(script)] + sys.argv[1:],
                               env=env)
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
