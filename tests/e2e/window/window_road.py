#!/usr/bin/python3
"""The product end to end through its real window, driven by the library's test driver: the
devservice on loopback, the real program with its library and host core, the fakes of the
outside programs as its components. A launcher (launcher.py) starts the program on one system;
the road itself is the same on every one. A picture of the window (the driver's grab) goes to
the output folder at each step.

  window_road.py [--launcher NAME] <build dir> <output dir>
NAME is a <NAME>_launcher.py of this folder (default linux); the build folder is the Linux one,
where the devservice is."""
import argparse
import importlib
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dev_service import DevService  # noqa: E402
from driver_client import wait_for  # noqa: E402

DEMO_EMAIL = "demo@kestrel.test"
DEMO_PASSWORD = "kestrel-demo"
TITLE = "红隼加速器"
# Generous limits for a loaded machine; a step that works takes a fraction of them.
STEP_LIMIT = 40
CONNECT_LIMIT = 90
# The line picked by hand: a tunnel line whose exit moves (the devservice's default state).
PICKED_LINE, PICKED_ID = "日本 东京", "jp-1"
# A line whose tunnel comes up but whose exit does not change: the connect falls back to the
# TCP proxy (the devservice's default state).
FALLBACK_ID = "lo-3"
# The user's own proxy setting before the road, which the fallback must put back.
USER_PROXY = {"ProxyEnable": 0, "ProxyServer": "127.0.0.1:3128", "ProxyOverride": "<local>"}
OUR_PROXY = {"ProxyEnable": 1, "ProxyServer": "127.0.0.1:10810", "ProxyOverride": "<local>;127.0.0.1;localhost;*.local"}
# What the connect flow says when a connect fails.
FAILURE_TOASTS = [
    "备用通道未启动，已恢复本地网络，请切换线路重试",
    "连接未通过出网校验，已恢复本地网络，请切换线路重试",
    "隧道启动失败，请在弹窗中允许管理员权限后重试",
    "已取消管理员授权，连接需要允许管理员权限",
    "网络异常，请稍后再试",
    "连接失败，请稍后重试",
]
# The devservice's announced version.
NEW_VERSION = "1.2.32"


class Road:
    def __init__(self, launcher, build, out):
        self.launcher = launcher
        self.build = build
        self.out = out
        self.step = 0
        self.program = None
        self.service = None

    @property
    def d(self):
        return self.program.driver

    def passed(self, what, picture=True):
        self.step += 1
        if picture:
            self.shot(f"{self.step:02d}-{what}")
        print(f"ok {self.step} {what}", flush=True)

    def shot(self, name):
        path = os.path.join(self.out, name + ".png")
        self.d.grab(self.launcher.program_path(path))
        return path

    def start(self):
        self.program = self.launcher.start(self.service)
        assert self.d.get(None, "title") == TITLE, f"the window's title is {self.d.get(None, 'title')!r}"

    def page(self, number, name):
        self.d.press(f"nav{number}")
        self.d.wait_shown(name, STEP_LIMIT)

    def pick(self, line_id):
        self.page(1, "linesPage")
        tile = f"line_{line_id}"
        self.d.scroll_into_view(tile, "linesList", STEP_LIMIT)
        self.d.press(tile)

    def connected_to(self, line_id):
        self.d.wait("shellState", "currentId", line_id, limit=CONNECT_LIMIT)
        self.d.wait("shellState", "vpnState", "connected", limit=CONNECT_LIMIT)
        self.d.wait("shellState", "busy", False, limit=CONNECT_LIMIT)

    def toast(self, text, limit=CONNECT_LIMIT):
        # A toast of a failure ends the wait at once and names itself, rather than going by
        # unseen while the wait runs out.
        shown = self.d.wait("toastText", "text", one_of=[text, *FAILURE_TOASTS], limit=limit)
        assert shown == text, f"the toast said {shown!r}, not {text!r}"

    def stored_values(self):
        """The library's stored values, as the bytes of its files."""
        folder = self.launcher.preferences_folder()
        out = b""
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                with open(os.path.join(folder, name), "rb") as f:
                    out += f.read()
        return out

    def token_sealed(self):
        token = self.service.last_token()
        assert token, "no account request with a token reached the service"
        stored = self.stored_values()
        assert b"kes_token" in stored, "no token is stored"
        assert token.encode() not in stored, "the token is stored in clear"

    def run(self):
        self.service = DevService(self.build, self.launcher.work, self.out, self.launcher.service_arguments())
        self.launcher.set_system_proxy(USER_PROXY)
        self.start()
        d = self.d
        # First start: nothing stored, the login screen.
        d.wait_shown("emailField", STEP_LIMIT)
        assert d.get("submitButton", "label") == "登录"
        self.passed("login-screen")

        d.type("emailField", DEMO_EMAIL)
        d.type("passwordField", DEMO_PASSWORD)
        self.passed("login-typed")
        d.press("submitButton")
        # The frame replaces the login screen.
        d.wait_shown("shell", STEP_LIMIT)
        d.wait("loginScreen", "@exists", False)
        d.wait_text("headerTitle", "首页")
        d.wait("accountFirstLine", "text", "de**@kestrel.test", limit=STEP_LIMIT)
        self.token_sealed()
        self.passed("frame")

        # The one-tap connect with the automatic choice; the first connect downloads the
        # tunnel component, slowed down to a few seconds so that its dialog is seen.
        self.service.fault(path="/downloads/wireguard.exe", rate_bps=1000000)
        d.wait_text("connectButtonText", "点击连接")
        d.press("connectButton")
        d.wait("kernelDialog", "visible", True, limit=CONNECT_LIMIT)
        d.wait_text("kernelDialogTitle", "正在准备隧道组件")
        self.passed("component-dialog")
        d.wait_text("statusText", "已连接", CONNECT_LIMIT)
        d.wait("kernelDialog", "visible", False)
        assert self.service.requests("/downloads/wireguard.exe"), "the first connect did not download the tunnel component"
        first = wait_for("a tunnel up", self.service.tunnels, STEP_LIMIT)
        d.wait_text("connectButtonText", "点击断开")
        self.passed("connected")

        # Another line, picked by hand on the lines page.
        assert first[-1] != PICKED_ID, f"the automatic choice took {PICKED_ID}; the road needs another"
        self.pick(PICKED_ID)
        self.connected_to(PICKED_ID)
        wait_for(f"the tunnel of {PICKED_ID}", lambda: self.service.tunnels() == [PICKED_ID], CONNECT_LIMIT)
        self.passed("line-picked")
        self.page(0, "homePage")
        d.wait_text("statusText", "已连接")
        d.wait_text("currentLineName", PICKED_LINE)
        d.wait_text("modeChipText", "安全模式")
        self.passed("connected-picked")

        # A line whose exit does not change through the tunnel: the connect falls back to the
        # TCP proxy, and the system proxy points at it.
        self.pick(FALLBACK_ID)
        self.toast("主线路不稳定，正在切换到 TCP 备用通道…")
        self.toast("已连接 TCP 备用通道")
        self.connected_to(FALLBACK_ID)
        assert d.get("shellState", "viaProxy") is True, "the fallback line is not through the proxy"
        proxy = self.launcher.system_proxy()
        assert proxy == OUR_PROXY, f"the system proxy during the fallback: {proxy}"
        self.passed("fallback")

        # The update check from the settings page: the service announces a newer version.
        self.page(5, "settingsPage")
        d.press("checkUpdateRow")
        d.wait_text("updateDialogTitle", f"发现新版本 v{NEW_VERSION}", STEP_LIMIT)
        d.wait_text("updateDialogBody", f"当前 v1.2.31 → 最新 v{NEW_VERSION}")
        assert d.get("updateSecondaryButton", "label") == "稍后"
        assert d.get("updatePrimaryButton", "label") == "立即更新"
        self.passed("update-found")
        d.press("updateSecondaryButton")
        d.wait("updateDialog", "@exists", False, limit=STEP_LIMIT)

        # Disconnecting stops the proxy and puts the user's own proxy setting back.
        self.page(0, "homePage")
        d.press("connectButton")
        d.wait_text("statusText", "未连接", CONNECT_LIMIT)
        wait_for("no tunnel up", lambda: not self.service.tunnels(), STEP_LIMIT)
        proxy = self.launcher.system_proxy()
        assert proxy == USER_PROXY, f"the system proxy after the disconnect: {proxy}"
        assert d.get("shellState", "viaProxy") is False
        self.passed("disconnected")

        # Connected again, then closed: closing leaves the tunnel up.
        self.pick(PICKED_ID)
        self.connected_to(PICKED_ID)
        self.page(0, "homePage")
        d.wait_text("statusText", "已连接")
        self.passed("connected-again")
        code = self.program.close()
        assert code == 0, f"closing the window ended the program with {code}"
        assert self.service.tunnels() == [PICKED_ID], "closing the window took the tunnel down"
        self.passed("closed-connected", picture=False)

        # The next start opens the frame at once and adopts the remembered line's connection.
        self.start()
        d = self.d
        d.wait_shown("shell", STEP_LIMIT)
        assert not d.get("loginScreen", "@exists"), "the login screen came up although a token is stored"
        d.wait_text("statusText", "已连接", CONNECT_LIMIT)
        d.wait_text("currentLineName", PICKED_LINE, STEP_LIMIT)
        d.wait("shellState", "keepConnected", True, limit=STEP_LIMIT)
        self.token_sealed()
        self.passed("adopted")

        # Signing out from the settings page, after its question, takes the tunnel down and
        # forgets the token.
        self.page(5, "settingsPage")
        d.press("logoutButton")
        d.wait("signOutDialog", "visible", True, limit=STEP_LIMIT)
        d.wait_text("signOutQuestion", "退出后需要重新输入邮箱密码登录，确定继续？")
        self.passed("sign-out-question")
        d.press("signOutConfirm")
        d.wait_shown("loginScreen", CONNECT_LIMIT)
        d.wait_shown("emailField")
        wait_for("no tunnel up", lambda: not self.service.tunnels(), STEP_LIMIT)
        assert b"kes_token" not in self.stored_values(), "the token is still stored after signing out"
        self.passed("signed-out")
        code = self.program.close()
        assert code == 0, f"closing the window ended the program with {code}"
        self.passed("closed", picture=False)

    def report_failure(self, error):
        print(f"FAIL after step {self.step}: {error}", file=sys.stderr)
        if self.program is not None and self.program.alive():
            try:
                self.shot("failed")
                print("texts shown: " + " | ".join(self.d.texts()), file=sys.stderr)
                state = {p: self.d.get("shellState", p)
                         for p in ("vpnState", "busy", "currentId", "viaProxy", "keepConnected")}
                print(f"the shell's state: {state}", file=sys.stderr)
            except AssertionError as e:
                print(f"(no picture of the failure: {e})", file=sys.stderr)
        print(f"pictures and logs: {self.out}", file=sys.stderr)

    def stop(self):
        if self.program is not None:
            self.program.kill()
        if self.service is not None:
            self.service.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--launcher", default="linux")
    parser.add_argument("build")
    parser.add_argument("out")
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    launcher = importlib.import_module(f"{args.launcher}_launcher").make_launcher(args.build, args.out)
    road = Road(launcher, args.build, args.out)
    started = time.monotonic()
    try:
        launcher.setup()
        road.run()
    except AssertionError as e:
        road.report_failure(e)
        return 1
    finally:
        road.stop()
        launcher.teardown()
    print(f"the road took {time.monotonic() - started:.0f} s; pictures of each step: {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
