#!/usr/bin/python3
"""The Windows program's own behaviour under wine, seen from outside: one window titled
"红隼加速器" at (10, 10) sized 1280 by 720 with the resources' icon and the manifest's per-monitor
DPI awareness, a close that ends it with 0; and without data\\app.dll, exit 1 with "Failed to
create view controller." on standard error. The service origin is a closed loopback port: the
login screen needs nothing from it.

  program_facts.py <mingw-app build dir>"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import WineSession, linked_copy  # noqa: E402
from polling import pause  # noqa: E402

LIMIT = 90


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def window_icon(env):
    """The 32x32 picture of _NET_WM_ICON that wine gave the window, as RGBA bytes."""
    wid = subprocess.run(["xdotool", "search", "--name", "红隼加速器"], env=env, capture_output=True,
                         text=True).stdout.split()
    if not wid:
        return None
    text = subprocess.run(["xprop", "-id", wid[0], "-notype", "32c", "_NET_WM_ICON"], env=env,
                          capture_output=True, text=True).stdout
    if "=" not in text:
        return None
    values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
    i = 0
    while i + 1 < len(values):
        w, h = values[i], values[i + 1]
        if (w, h) == (32, 32):
            return bytes(b for argb in values[i + 2:i + 2 + w * h]
                         for b in ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, (argb >> 24) & 255))
        i += 2 + w * h
    return None


def program_icon():
    ico = os.path.join(os.path.dirname(__file__), "..", "..", "..", "host", "main", "kestrel.ico")
    # The icon file's third picture is its 32x32 one.
    return subprocess.run(["convert", ico + "[2]", "rgba:-"], check=True, capture_output=True).stdout


def main():
    build = os.path.abspath(sys.argv[1])
    deploy = os.path.join(build, "deploy")
    failures = []
    with tempfile.TemporaryDirectory(prefix="kes-wine-facts.") as work, \
            WineSession(build, os.path.join(work, "prefix")) as wine:
        origin = f"https://127.0.0.1:{closed_port()}"
        env = {"KES_SERVICE_ORIGIN": origin, "KES_PUBLIC_IP_ECHO_URL": origin + "/ip",
               "KES_CONNECTIVITY_CHECK_URL": origin + "/204", "KES_FIRST_FRAME": "report"}
        out = open(os.path.join(work, "kestrel.out"), "w+")
        proc = wine.start([os.path.join(deploy, "kestrel.exe")], env=env, stdout=out, stderr=out)
        facts = {}
        deadline = time.time() + LIMIT
        while time.time() < deadline and proc.poll() is None:
            out.seek(0)
            if "firstFrame" in out.read():
                facts = wine.window_facts()
                if facts.get("count"):
                    break
            pause(0.3)
        out.seek(0)
        reported = next((json.loads(line) for line in out.read().splitlines() if "firstFrame" in line), {})
        # Qt's own view of the frame is exact; wine's frame around it is a few pixels off the one
        # Qt asked for (its borders differ from Windows'), so from outside it is checked near.
        if (reported.get("title"), reported.get("x"), reported.get("y"), reported.get("width"),
                reported.get("height")) != ("红隼加速器", 10, 10, 1280, 720):
            failures.append(f"first frame: {reported}")
        for key, want in {"count": 1, "dpiAwareness": "per-monitor"}.items():
            if facts.get(key) != want:
                failures.append(f"window {key}: {facts.get(key)!r}, expected {want!r}")
        for key, want in {"x": 10, "y": 10, "width": 1280, "height": 720}.items():
            if not isinstance(facts.get(key), int) or abs(facts[key] - want) > 16:
                failures.append(f"window {key}: {facts.get(key)!r}, expected about {want}")
        icon = window_icon(wine.env)
        if icon != program_icon():
            failures.append("the window's 32x32 icon is not the program's own (resource 101)")
        print("window:", facts)
        closed = wine.run([wine.tool("window_facts.exe"), "红隼加速器", "close"], timeout=30)
        try:
            rc = proc.wait(LIMIT)
        except Exception:
            proc.kill()
            rc = "still running after the close"
        if rc != 0:
            out.seek(0)
            failures.append(f"closed window: exit {rc!r} ({closed.stdout.strip()}); output:\n{out.read()[-2000:]}")

        # Without the library: the program says so and ends with 1.
        bare = os.path.join(work, "bare")
        linked_copy(deploy, bare, leave_out={"data/app.dll"})
        r = wine.run([os.path.join(bare, "kestrel.exe")], timeout=LIMIT)
        if r.returncode != 1 or "Failed to create view controller." not in r.stderr:
            failures.append(f"without data\\app.dll: exit {r.returncode}, stderr {r.stderr[-500:]!r}")
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
