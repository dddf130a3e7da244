#!/usr/bin/python3
"""The tray icon as a Linux desktop sees it: in a D-Bus session of its own this script plays the
desktop's tray host (it owns org.kde.StatusNotifierWatcher, and org.freedesktop.Notifications for
the tray's messages), starts the real program (the Linux launcher, the devservice, the real host
core), sees its StatusNotifierItem register, reads its title, tooltip and status, and presses its
menu entries through com.canonical.dbusmenu (GetLayout, Event "clicked"): connect, a line,
显示主窗口 after the window was closed to the tray, and 退出, which ends the program with the
tunnel left up. Then a start with --minimized (hidden after its first frame, the adopted tunnel in
the tooltip) and a start that connects by itself (启动时自动连接).

  tray_check.py <build dir> <output dir>
It runs itself again inside a D-Bus session and a runtime folder of its own."""
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
SESSION = "KES_TRAY_SESSION"
from dev_service import DevService  # noqa: E402
from own_session import run_again_in_own_session  # noqa: E402
import linux_launcher  # noqa: E402
from polling import pause  # noqa: E402

DEMO_EMAIL = "demo@kestrel.test"
DEMO_PASSWORD = "kestrel-demo"
LIMIT = 40
CONNECT_LIMIT = 90

WATCHER_XML = """<node>
<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
</interface>
<interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
</interface>
</node>"""


class TrayHost:
    """The desktop's side: the watcher the item registers with, and the notifications server."""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.items = []  # (service, sender) as registered
        self.messages = []  # (summary, body)
        self.lock = threading.Lock()
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        for iface, path in ((info.interfaces[0], "/StatusNotifierWatcher"),
                            (info.interfaces[1], "/org/freedesktop/Notifications")):
            self.bus.register_object(path, iface, self._call, self._property, None)
        for name in ("org.kde.StatusNotifierWatcher", "org.freedesktop.Notifications"):
            reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "RequestName", GLib.Variant("(su)", (name, 4)), None, 0, -1, None)
            assert reply.unpack()[0] == 1, f"{name} is owned already"
        self.loop = GLib.MainLoop()
        threading.Thread(target=self.loop.run, daemon=True).start()

    def _call(self, conn, sender, path, iface, method, params, invocation):
        GLib = self.GLib
        if method == "RegisterStatusNotifierItem":
            with self.lock:
                self.items.append((params.unpack()[0], sender))
            invocation.return_value(None)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        elif method == "Notify":
            args = params.unpack()
            with self.lock:
                self.messages.append((args[3], args[4]))
            invocation.return_value(GLib.Variant("(u)", (len(self.messages),)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("tray_check", "kestrel", "1", "1.2")))

    def _property(self, conn, sender, path, iface, name):
        GLib = self.GLib
        with self.lock:
            items = [i[0] for i in self.items]
        return {"IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0),
                "RegisteredStatusNotifierItems": GLib.Variant("as", items)}[name]

    def stop(self):
        self.loop.quit()

    # ---- the item, as a tray reads and presses it
    def call(self, dest, path, iface, method, signature=None, args=()):
        GLib = self.GLib
        params = GLib.Variant(signature, tuple(args)) if signature else None
        return self.bus.call_sync(dest, path, iface, method, params, None, 0, 10000, None).unpack()

    def pid_of(self, sender):
        """The process of a bus name; None once it has left the bus (an earlier start's item)."""
        try:
            return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "GetConnectionUnixProcessID", "(s)", (sender,))[0]
        except self.GLib.Error:
            return None

    def wait_item(self, pid, limit):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            with self.lock:
                found = [i for i in self.items if self.pid_of(i[1]) == pid]
            if found:
                service, sender = found[0]
                # Qt registers its bus name and serves the item at the standard path.
                path = service if service.startswith("/") else "/StatusNotifierItem"
                return Item(self, sender, path)
            pause(0.1)
        raise AssertionError(f"no StatusNotifierItem of the program registered within {limit} s")


class Item:
    def __init__(self, host, dest, path):
        self.host, self.dest, self.path = host, dest, path

    def props(self):
        return self.host.call(self.dest, self.path, "org.freedesktop.DBus.Properties", "GetAll", "(s)",
                              ("org.kde.StatusNotifierItem",))[0]

    def tooltip(self):
        # (icon name, icon pixmaps, title, text)
        return self.props()["ToolTip"][2]

    def wait_tooltip(self, text, limit):
        end = time.monotonic() + limit
        while self.tooltip() != text:
            if time.monotonic() > end:
                raise AssertionError(f"the tooltip stayed {self.tooltip()!r}, not {text!r}")
            pause(0.1)

    def menu(self):
        """The menu's entries as [{id, label, enabled, checked, separator}]."""
        path = self.props()["Menu"]
        _, layout = self.host.call(self.dest, path, "com.canonical.dbusmenu", "GetLayout", "(iias)", (0, -1, []))
        out = []
        for child in layout[2]:
            cid, props, _ = child
            out.append({"id": cid, "label": props.get("label", ""), "enabled": props.get("enabled", True),
                        "visible": props.get("visible", True), "separator": props.get("type") == "separator",
                        "checkable": props.get("toggle-type", "") != "",
                        "checked": props.get("toggle-state", 0) == 1})
        return [e for e in out if e["visible"]]

    def labels(self):
        return ["-" if e["separator"] else ("[x]" if e["checked"] else "[ ]" if e["checkable"] else "") + e["label"]
                for e in self.menu()]

    def press(self, label):
        entries = [e for e in self.menu() if e["label"] == label]
        assert entries, f"no menu entry {label!r} in {self.labels()}"
        assert entries[0]["enabled"], f"the menu entry {label!r} is disabled"
        GLib = self.host.GLib
        path = self.props()["Menu"]
        self.host.call(self.dest, path, "com.canonical.dbusmenu", "Event", "(isvu)",
                       (entries[0]["id"], "clicked", GLib.Variant("s", ""), 0))


class TrayLauncher(linux_launcher.LinuxLauncher):
    """Starts the program with --minimized when told, and has it say when its first frame is drawn."""
    minimized = False

    def command(self):
        return super().command() + (["--minimized"] if self.minimized else [])

    def environment(self, service):
        return dict(super().environment(service), KES_FIRST_FRAME="report")


def window_shown(launcher, program):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.proc.pid)],
                         capture_output=True, text=True, env=dict(os.environ, DISPLAY=launcher.display)).stdout
    return bool(out.split())


def wait_until(what, check, limit):
    end = time.monotonic() + limit
    while not check():
        if time.monotonic() > end:
            raise AssertionError(what)
        pause(0.1)


def check(build, out):
    host = TrayHost()
    launcher = TrayLauncher(build, out)
    service = program = None
    step = 0

    def kesctl(*args):
        subprocess.run([os.path.join(build, "tools/kesctl/kesctl"), *args], check=True,
                       env=dict(os.environ, XDG_CONFIG_HOME=launcher.folders["config"]), stdout=subprocess.DEVNULL)

    def passed(text):
        nonlocal step
        step += 1
        print(f"ok {step} {text}", flush=True)

    try:
        launcher.setup()
        service = DevService(build, launcher.work, out)
        program = launcher.start(service)
        d = program.driver
        item = host.wait_item(program.proc.pid, LIMIT)
        props = item.props()
        # Qt titles the item with the application's name: the program's file name here.
        assert props["Title"] == "kestrel", props["Title"]
        assert props["Status"] == "Active", props["Status"]
        assert item.tooltip() == "红隼加速器", item.tooltip()
        assert item.labels() == ["显示主窗口", "-", "退出"], item.labels()
        passed("the item registered, signed out: title, status, tooltip and the short menu")

        d.wait_shown("emailField", LIMIT)
        d.type("emailField", DEMO_EMAIL)
        d.type("passwordField", DEMO_PASSWORD)
        d.press("submitButton")
        d.wait_shown("shell", LIMIT)
        d.wait_text("statusText", "未连接", LIMIT)
        wait_until("the home page's four lines did not reach the menu",
                   lambda: len([e for e in item.menu() if e["checkable"]]) == 4, LIMIT)
        # With the automatic choice there is no current line before the first connect.
        line = d.get("shellState", "currentLine")["name"]
        item.wait_tooltip("红隼加速器 · 未连接" + (f" · {line}" if line else ""), LIMIT)
        labels = item.labels()
        assert labels[:3] == ["显示主窗口", "-", "连接"] and labels[-2:] == ["-", "退出"], labels
        assert [e["label"] for e in item.menu() if e["checked"]] == ([line] if line else []), labels
        passed(f"signed in: {labels}")

        off_icon = item.props()["IconPixmap"]
        assert off_icon, "the item has no icon"
        item.press("连接")
        d.wait_text("statusText", "已连接", CONNECT_LIMIT)
        wait_until("the icon did not change to the connected look", lambda: item.props()["IconPixmap"] != off_icon,
                   LIMIT)
        line = d.get("shellState", "currentLine")["name"]
        item.wait_tooltip(f"红隼加速器 · 已连接 · {line}", LIMIT)
        assert "断开" in item.labels(), item.labels()
        passed(f"连接 from the menu connected to {line}")

        other = [e for e in item.menu() if e["checkable"] and not e["checked"]][0]["label"]
        item.press(other)
        wait_until(f"the pick of {other} did not connect to it",
                   lambda: d.get("shellState", "currentLine")["name"] == other
                   and d.text("statusText") == "已连接", CONNECT_LIMIT)
        item.wait_tooltip(f"红隼加速器 · 已连接 · {other}", LIMIT)
        assert f"[x]{other}" in item.labels(), item.labels()
        passed(f"a pick of {other} from the menu connected to it, now checked")

        # Closing the window hides it to the tray, the first time with a message.
        kesctl("prefs", "close_action", "tray")
        launcher.close_window(program)
        wait_until("the closed window did not hide", lambda: not window_shown(launcher, program), LIMIT)
        assert program.alive(), "closing the window to the tray ended the program"
        wait_until("no tray message", lambda: host.messages, LIMIT)
        passed(f"closed to the tray, the program runs on; the message: {host.messages[0]}")
        item.press("显示主窗口")
        wait_until("显示主窗口 did not show the window", lambda: window_shown(launcher, program), LIMIT)
        launcher.close_window(program)
        wait_until("the window did not hide again", lambda: not window_shown(launcher, program), LIMIT)
        assert len(host.messages) == 1, host.messages
        item.press("显示主窗口")
        wait_until("显示主窗口 did not show the window again", lambda: window_shown(launcher, program), LIMIT)
        passed("显示主窗口 showed the hidden window, twice; the message came once")

        node = d.get("shellState", "currentId")
        d.close_connection()
        item.press("退出")
        code = program.wait(LIMIT)
        assert code == 0, f"退出 ended the program with {code}"
        assert node in service.tunnels(), f"the tunnel of {node} did not stay up: {service.tunnels()}"
        passed(f"退出 ended the program (exit 0), the tunnel of {node} stays up")

        # The start at sign-in: hidden, its first frame drawn, in the tray with the adopted tunnel.
        launcher.minimized = True
        program = launcher.start(service, exposed=False)
        d = program.driver
        item = host.wait_item(program.proc.pid, LIMIT)
        d.wait_text("statusText", "已连接", CONNECT_LIMIT)
        item.wait_tooltip(f"红隼加速器 · 已连接 · {d.get('shellState', 'currentLine')['name']}", LIMIT)
        log = os.path.join(out, f"program-{launcher.starts}.log")
        wait_until("the hidden window drew no first frame", lambda: '"firstFrame":true' in open(log).read(), LIMIT)
        assert not window_shown(launcher, program), "--minimized showed the window"
        item.press("显示主窗口")
        wait_until("显示主窗口 did not show the window of a minimized start", lambda: window_shown(launcher, program),
                   LIMIT)
        passed("--minimized: the window hidden after its first frame, the tray shown; 显示主窗口 showed it")
        item.press("断开")
        d.wait_text("statusText", "未连接", CONNECT_LIMIT)
        kesctl("prefs", "close_action", "quit")
        code = program.close()
        assert code == 0, f"closing the window ended the program with {code}"
        passed("断开 from the menu; with 退出程序 again, closing the window ends the program")

        # 启动时自动连接: the next start connects by itself, once, with no press.
        kesctl("prefs", "auto_connect", "on")
        launcher.minimized = False
        program = launcher.start(service)
        d = program.driver
        d.wait_text("statusText", "已连接", CONNECT_LIMIT)
        item = host.wait_item(program.proc.pid, LIMIT)
        item.wait_tooltip(f"红隼加速器 · 已连接 · {d.get('shellState', 'currentLine')['name']}", LIMIT)
        passed("启动时自动连接: the start connected by itself")
        code = program.close()
        assert code == 0, f"closing the window ended the program with {code}"
        return 0
    except AssertionError as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    finally:
        if program is not None:
            program.kill()
        if service is not None:
            service.stop()
        launcher.teardown()
        host.stop()


def in_own_session():
    return run_again_in_own_session(__file__, SESSION, "kes-tray-run.", ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME"))


def main():
    if os.environ.get(SESSION) != "1":
        return in_own_session()
    build, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    return check(build, out)


if __name__ == "__main__":
    sys.exit(main())
