"""The real kestrel window under Xvfb, driven as a person would: items are found in the
accessibility tree (AT-SPI) by their accessible names, buttons are pressed through their action,
fields take key events (Qt 6.4's fields have no editable text interface), and a picture of the
window is taken at each step."""
import ctypes
import os
import subprocess
import time

import pyatspi

WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H = 10, 10, 1280, 720


class Timeout(AssertionError):
    pass


def wait_for(what, probe, limit):
    end = time.monotonic() + limit
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Timeout(f"not seen within {limit:.0f} s: {what}")
        time.sleep(0.1)


def _walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        yield from _walk(child, depth + 1)


class Window:
    """One run of the program: its process, its place in the accessibility tree, its X window."""

    def __init__(self, program, env, shots, log):
        self.shots = shots
        self.log = open(log, "ab")
        self.proc = subprocess.Popen([program], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.app = wait_for("kestrel in the accessibility tree", self._find_app, 30)
        self.xid = wait_for("kestrel's X window", self._find_xid, 30)

    def _find_app(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"kestrel ended with {self.proc.returncode} before its window was seen")
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.proc.pid:
                    return app
            except Exception:
                continue
        return None

    def _find_xid(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    # ---- the tree
    def items(self, name, role=None):
        roles = role if isinstance(role, tuple) else (role,)
        found = []
        for node in _walk(self.app):
            try:
                if ((name is None or node.name == name) and (role is None or node.getRole() in roles)
                        and self._showing(node)):
                    found.append(node)
            except Exception:
                continue
        return found

    @staticmethod
    def _showing(node):
        return node.getState().contains(pyatspi.STATE_SHOWING)

    def find(self, name, role=None, limit=20):
        return wait_for(f"{name!r}", lambda: (self.items(name, role) or [None])[0], limit)

    def gone(self, name, limit=20):
        wait_for(f"{name!r} gone", lambda: not self.items(name), limit)

    def texts(self):
        out = []
        for node in _walk(self.app):
            try:
                if node.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC) and node.name and self._showing(node):
                    out.append(node.name)
            except Exception:
                continue
        return out

    # ---- acting
    def press(self, name, limit=20):
        node = self.find(name, pyatspi.ROLE_PUSH_BUTTON, limit)
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click"):
                action.doAction(i)
                return node
        self.click(node)
        return node

    def click(self, node):
        x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)

    def type_into(self, name, text, role=(pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)):
        field = self.find(name, role)
        # There is no window manager: the window gets the keyboard only when told to.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.xid], check=True)
        self.click(field)
        subprocess.run(["xdotool", "type", "--delay", "15", text], check=True)

    def shot(self, name):
        path = os.path.join(self.shots, name + ".png")
        subprocess.run(["import", "-window", "root", "-crop", f"{WINDOW_W}x{WINDOW_H}+{WINDOW_X}+{WINDOW_Y}",
                        "+repage", path], check=True)
        return path

    # ---- ending
    def close(self, limit=30):
        """Closes the window as its title bar's close button does; answers the exit code."""
        send_delete_window(self.xid)
        try:
            return self.proc.wait(limit)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError("kestrel did not end after its window was closed")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def send_delete_window(xid):
    """WM_DELETE_WINDOW, the message a window manager sends for the close button."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        raise AssertionError("no X display")
    window = int(xid)

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    ev = ClientMessage()
    ev.type = 33  # ClientMessage
    ev.display = dpy
    ev.window = window
    ev.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.format = 32
    ev.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.data[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)
