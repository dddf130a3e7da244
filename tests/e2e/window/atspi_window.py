"""The real kestrel window as the accessibility tree (AT-SPI) shows it: items are found by their
accessible names, buttons are pressed through their action, fields take key events (Qt 6.4's
fields have no editable text interface)."""
import os
import subprocess

import pyatspi

from driver_client import wait_for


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
    """A running program's place in the accessibility tree and its X window."""

    def __init__(self, pid, display, limit=30):
        self.pid = pid
        self.display = display
        self.app = wait_for("kestrel in the accessibility tree", self._find_app, limit)
        self.xid = wait_for("kestrel's X window", self._find_xid, limit)

    def _xdotool(self, *args, **kw):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display), **kw)

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:
                continue
        return None

    def _find_xid(self):
        out = self._xdotool("search", "--onlyvisible", "--pid", str(self.pid), capture_output=True, text=True)
        words = out.stdout.split()
        return words[0] if words else None

    # ---- the tree
    def items(self, name=None, role=None):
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

    @staticmethod
    def extents(node):
        """x, y, width, height on the screen."""
        return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

    # ---- acting
    def press(self, name, limit=20):
        """Presses a button through its accessible action, as assistive technology does."""
        node = self.find(name, pyatspi.ROLE_PUSH_BUTTON, limit)
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click"):
                action.doAction(i)
                return node
        raise AssertionError(f"the button {name!r} offers no press action")

    def click(self, node):
        x, y, w, h = self.extents(node)
        self._xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1", check=True)

    def type_into(self, name, text, role=(pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)):
        field = self.find(name, role)
        # There is no window manager: the window gets the keyboard only when told to.
        self._xdotool("windowfocus", "--sync", self.xid, check=True)
        self.click(field)
        self._xdotool("type", "--delay", "15", text, check=True)
