#!/usr/bin/python3
"""The product end to end through its real window: the devservice on loopback, the real kestrel
with the real library and host core on the Linux stand-in (the fakes of the outside programs as
its components), driven through the accessibility tree under Xvfb. A picture of the window goes
to the output folder at each step.

  window_road.py <build dir> <output dir>
It runs itself again inside a D-Bus session and a runtime folder of its own (the accessibility
bus lives there), with an Xvfb of its own, so that runs at the same time never meet."""
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
if os.environ.get("KES_WINDOW_ROAD_SESSION") == "1":
    # Only inside the road's own session: the accessibility bus is looked for on import.
    import pyatspi  # noqa: E402
    from atspi_window import Window, wait_for  # noqa: E402

DEMO_EMAIL = "demo@kestrel.test"
DEMO_PASSWORD = "kestrel-demo"
# Generous limits for a loaded machine; a step that works takes a fraction of them.
STEP_LIMIT = 40
CONNECT_LIMIT = 90
# The line picked by hand: a tunnel line whose exit moves (the devservice's default state).
PICKED_LINE, PICKED_ID = "日本 东京", "jp-1"


class Road:
    def __init__(self, build, out):
        self.build = build
        self.out = out
        self.work = tempfile.mkdtemp(prefix="kes-window-road.")
        self.step = 0
        self.win = None
        self.service = None
        self.env = None

    def start_service(self):
        out = open(os.path.join(self.work, "devservice.out"), "w")
        err = open(os.path.join(self.out, "devservice.log"), "w")
        self.service = subprocess.Popen(
            [os.path.join(self.build, "devservice/devservice"), "--port", "0", "--state",
             os.path.join(self.work, "state.json"), "--exit-with-stdin"],
            stdin=subprocess.PIPE, stdout=out, stderr=err)
        line = wait_for("the devservice's origin", lambda: open(out.name).readline().strip(), 60)
        origin, ca = line.split()
        env = dict(os.environ)
        env.update({
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
            "XDG_STATE_HOME": os.path.join(self.work, "state"),
            "KES_SERVICE_ORIGIN": origin,
            "KES_EXTRA_CA": ca,
            "KES_PUBLIC_IP_ECHO_URL": origin + "/_pub/ip",
            "KES_CONNECTIVITY_CHECK_URL": origin + "/_pub/generate_204",
            "KES_FAKE_ELEVATED": "1",
            "QT_QPA_PLATFORM": "xcb",
            # Without it a Qt program never joins the accessibility tree here.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        self.env = env
        self.origin = origin
        self.tls = ssl.create_default_context(cafile=ca)

    def control(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.origin + path, data=data, method="GET" if body is None else "POST",
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, context=self.tls, timeout=15) as r:
            return json.load(r)

    def tunnels(self):
        """The nodes whose tunnel the fake wireguard reports up."""
        return self.control("/_dev/state").get("tunnels", [])

    def window(self):
        self.win = Window(os.path.join(self.build, "bin/kestrel"), self.env, self.out,
                      os.path.join(self.out, "kestrel.log"))
        return self.win

    def passed(self, what, win=None):
        self.step += 1
        name = f"{self.step:02d}-{what}"
        if win is not None:
            win.shot(name)
        print(f"ok {self.step} {what}", flush=True)

    def stop(self):
        # Whatever the road left running of the stand-in (a tunnel daemon, a proxy) goes with it.
        subprocess.run(["pkill", "-f", "^" + self.work + "/"], check=False)
        if self.service and self.service.poll() is None:
            self.service.stdin.close()
            try:
                self.service.wait(10)
            except subprocess.TimeoutExpired:
                self.service.kill()
        shutil.rmtree(self.work, ignore_errors=True)

    def run(self):
        self.start_service()
        win = self.window()
        # First start: nothing stored, the login screen.
        win.find("邮箱地址", limit=STEP_LIMIT)
        win.find("登录")
        self.passed("login-screen", win)

        win.type_into("邮箱地址", DEMO_EMAIL)
        # Qt 6.4 gives a password field no accessible name: it is the one password field.
        win.type_into(None, DEMO_PASSWORD, role=pyatspi.ROLE_PASSWORD_TEXT)
        self.passed("login-typed", win)
        win.press("登录")
        # The frame replaces the login screen.
        win.find("首页", limit=STEP_LIMIT)
        win.find("切换线路")
        win.gone("邮箱地址")
        self.passed("frame", win)

        # The one-tap connect with the automatic choice; the first connect downloads the
        # tunnel component, slowed down to a few seconds so that its dialog is seen.
        self.control("/_dev/fault", {"path": "/downloads/wireguard.exe", "rate_bps": 1000000})
        win.press("点击连接", limit=STEP_LIMIT)
        # The dialog is looked for while the download runs; on a loaded machine a walk of the
        # tree can miss it, so the service's record of the download is the proof then.
        seen = wait_for("the component dialog or the connection",
                        lambda: ("dialog" if win.items("正在准备隧道组件") else None)
                        or ("connected" if win.items("已连接") else None), CONNECT_LIMIT)
        if seen == "dialog":
            self.passed("component-dialog", win)
        win.find("已连接", limit=CONNECT_LIMIT)
        win.gone("正在准备隧道组件")
        fetched = self.control("/_dev/requests?path=/downloads/wireguard.exe").get("requests", [])
        assert fetched, "the first connect did not download the tunnel component"
        if seen != "dialog":
            print("note: the component dialog came and went between two looks; the download was made", flush=True)
        first = wait_for("a tunnel up", self.tunnels, STEP_LIMIT)
        self.passed("connected", win)

        # Another line, picked by hand on the lines page.
        assert first[-1] != PICKED_ID, f"the automatic choice took {PICKED_ID}; the road needs another"
        win.press("切换线路")
        win.press(PICKED_LINE, limit=STEP_LIMIT)
        wait_for(f"the tunnel of {PICKED_ID}", lambda: self.tunnels() == [PICKED_ID], CONNECT_LIMIT)
        self.passed("line-picked", win)
        win.press("首页")
        win.find("已连接", limit=CONNECT_LIMIT)
        win.find(PICKED_LINE)
        self.passed("connected-picked", win)

        # Closing leaves the tunnel up.
        code = win.close()
        assert code == 0, f"closing the window ended the program with {code}"
        assert self.tunnels() == [PICKED_ID], "closing the window took the tunnel down"
        self.passed("closed-connected")

        # The next start opens the frame at once and adopts the remembered line's connection.
        win = self.window()
        win.find("首页", limit=STEP_LIMIT)
        assert not win.items("邮箱地址"), "the login screen came up although a token is stored"
        win.find("已连接", limit=CONNECT_LIMIT)
        win.find(PICKED_LINE)
        self.passed("adopted", win)

        win.press("点击断开")
        win.find("未连接", limit=CONNECT_LIMIT)
        wait_for("no tunnel up", lambda: not self.tunnels(), STEP_LIMIT)
        self.passed("disconnected", win)
        code = win.close()
        assert code == 0, f"closing the window ended the program with {code}"
        self.passed("closed")


def start_xvfb():
    """An X server on a display number it picks itself (-displayfd), so that runs at the same
    time never race for one, as xvfb-run -a can."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x900x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as f:
        while not number.endswith(b"\n"):
            chunk = f.read(1)
            if not chunk:
                raise AssertionError("Xvfb did not start")
            number += chunk
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


def in_own_session():
    runtime = tempfile.mkdtemp(prefix="kes-window-road-run.")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, KES_WINDOW_ROAD_SESSION="1")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
        env.pop(name, None)
    try:
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
                               env=env)
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def main():
    if os.environ.get("KES_WINDOW_ROAD_SESSION") != "1":
        return in_own_session()
    build, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    xvfb = start_xvfb()
    road = Road(build, out)
    try:
        road.run()
    except AssertionError as e:
        print(f"FAIL after step {road.step}: {e}", file=sys.stderr)
        if road.win is not None and road.win.proc.poll() is None:
            road.win.shot("failed")
            print("texts shown: " + " | ".join(road.win.texts()), file=sys.stderr)
        print(f"pictures and logs: {out}", file=sys.stderr)
        return 1
    finally:
        if road.win is not None:
            road.win.kill()
        road.stop()
        xvfb.terminate()
        xvfb.wait()
    print(f"pictures of each step: {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
