"""The Linux launcher of the window road: the real build/…/bin/kestrel with the real library and
host core on the Linux stand-in, on an Xvfb of its own (Qt's xcb platform), with user folders of
its own under the launcher's work folder. The stand-in keeps the system proxy in a file of the
user's state folder, in the registry's shape."""
import ctypes
import os
import signal
import subprocess

from launcher import Launcher

INTERNET_SETTINGS = "Software/Microsoft/Windows/CurrentVersion/Internet Settings"


def make_launcher(build, out):
    return LinuxLauncher(build, out)


def start_xvfb():
    """An X server on a display number it picks itself (-displayfd), so that runs at the same
    time never race for one, as xvfb-run -a can. Answers (process, display name)."""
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
    return server, ":" + number.decode().strip()


def _escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def _unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            i += 1
            c = {"t": "\t", "n": "\n", "r": "\r"}.get(text[i], text[i])
        out.append(c)
        i += 1
    return "".join(out)


class LinuxLauncher(Launcher):
    name = "linux"

    def __init__(self, build, out):
        super().__init__(build, out)
        self.xvfb = None
        self.display = None
        self.folders = {name: os.path.join(self.work, name) for name in ("config", "data", "state")}

    def setup(self):
        self.xvfb, self.display = start_xvfb()

    def teardown(self):
        self.end_leftovers()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        super().teardown()

    def end_leftovers(self):
        """Whatever the program started from its component folder (a tunnel daemon, a proxy)
        and left running, ended by its process id."""
        mine = self.work + "/"
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    program = f.read().split(b"\0")[0].decode(errors="replace")
            except OSError:
                continue
            if program.startswith(mine):
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except OSError:
                    pass

    def command(self):
        return [os.path.join(self.build, "bin/kestrel")]

    def environment(self, service):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM")}
        env.update({
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": self.folders["config"],
            "XDG_DATA_HOME": self.folders["data"],
            "XDG_STATE_HOME": self.folders["state"],
            "KES_SERVICE_ORIGIN": service.origin,
            "KES_EXTRA_CA": service.ca,
            "KES_PUBLIC_IP_ECHO_URL": service.origin + "/_pub/ip",
            "KES_CONNECTIVITY_CHECK_URL": service.origin + "/_pub/generate_204",
            # the stand-in plays a process with administrator rights
            "KES_FAKE_ELEVATED": "1",
        })
        return env

    def preferences_folder(self):
        return os.path.join(self.folders["config"], "Kestrel/prefs")

    def components_folder(self):
        return os.path.join(self.folders["data"], "Kestrel")

    def shared_data_folder(self):
        return os.path.join(self.folders["state"], "Kestrel/ProgramData")

    # ---- the window from outside
    def window_id(self, program):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.proc.pid)],
                             capture_output=True, text=True, env=dict(os.environ, DISPLAY=self.display)).stdout.split()
        if not out:
            raise AssertionError("the program's X window was not found")
        return int(out[0])

    def close_window(self, program):
        send_delete_window(self.display, self.window_id(program))

    # ---- the stand-in's system proxy
    def _settings_file(self):
        return os.path.join(self.folders["state"], "Kestrel/registry", INTERNET_SETTINGS, "values")

    def _read_settings(self):
        values = []
        try:
            with open(self._settings_file(), encoding="utf-8") as f:
                for line in f.read().split("\n"):
                    parts = line.split("\t", 2)
                    if len(parts) == 3:
                        values.append((_unescape(parts[0]), parts[1], parts[2]))
        except FileNotFoundError:
            pass
        return values

    def system_proxy(self):
        out = {"ProxyEnable": None, "ProxyServer": None, "ProxyOverride": None}
        for name, kind, data in self._read_settings():
            if name in out:
                out[name] = int(data) if kind == "dword" else _unescape(data)
        return out

    def set_system_proxy(self, values):
        kept = [v for v in self._read_settings() if v[0] not in values]
        for name, value in values.items():
            if value is None:
                continue
            kept.append((name, "dword", str(value)) if isinstance(value, int) else (name, "sz", _escape(value)))
        path = self._settings_file()
        os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write("".join(f"{_escape(n)}\t{k}\t{d}\n" for n, k, d in kept))
        os.chmod(path, 0o600)


def send_delete_window(display, xid):
    """WM_DELETE_WINDOW, the message a window manager sends for the close button."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise AssertionError(f"no X display {display}")

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    ev = ClientMessage()
    ev.type = 33  # ClientMessage
    ev.display = dpy
    ev.window = xid
    ev.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.format = 32
    ev.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.data[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, xid, 0, 0, ctypes.byref(ev))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)
