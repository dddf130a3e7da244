"""A wine session of the Windows program's tests: a wine prefix and an Xvfb of its own (programs of
one prefix share one desktop and one service manager, so runs at the same time would meet), and
the Windows tools of the roads (trust_dev_ca.exe, window_facts.exe). Qt Quick draws there through
OpenGL (Direct3D 11, Qt's default on Windows, shows a black window under wine in Xvfb); the
program itself keeps Qt's default on real Windows."""
import json
import os
import shutil
import subprocess
import tempfile
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from polling import pause  # noqa: E402


def free_display():
    for n in range(120, 400):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display number")


class WineSession:
    def __init__(self, build, prefix):
        """prefix: a folder for the session's own prefix, made on entry, its wineserver ended on exit."""
        self.build = build
        self.prefix = prefix
        self.xvfb = None
        env = dict(os.environ)
        # Qt Quick's threaded render loop over wine's OpenGL leaves the program hanging in
        # libstdc++-6.dll's DLL detach at exit (seen with Qt 6.4.2, wine 8); the basic loop ends.
        # KES_WINEDEBUG: wine's own traces for a run looked into (+loaddll: what the program loads).
        env.update({"WINEPREFIX": prefix, "WINEDEBUG": os.environ.get("KES_WINEDEBUG", "-all"), "WINEDLLOVERRIDES": "mscoree,mshtml=",
                    "QSG_RHI_BACKEND": "opengl", "QSG_RENDER_LOOP": "basic"})
        self.env = env

    def __enter__(self):
        n = free_display()
        self.xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1600x900x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env["DISPLAY"] = f":{n}"
        deadline = time.time() + 20
        while not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            if time.time() > deadline or self.xvfb.poll() is not None:
                raise RuntimeError("Xvfb did not start")
            pause(0.05)
        os.makedirs(self.prefix, exist_ok=True)
        subprocess.run(["wineboot", "--init"], env=self.env, capture_output=True, timeout=180)
        # The program asks for Windows' own UI faces, which wine does not have; the prefix shows
        # them in the sans face the machine has, as a Windows system would show them.
        for face in ("Segoe UI", "Microsoft YaHei UI", "Microsoft YaHei"):
            self.run(["reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", face, "/d",
                      "Noto Sans CJK SC", "/f"], timeout=60)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()

    def tool(self, name):
        return os.path.join(self.build, "tools", "wine", name)

    def windows_path(self, path):
        return subprocess.run(["winepath", "-w", path], env=self.env, check=True, capture_output=True,
                              text=True).stdout.strip()

    def run(self, args, timeout=60, **kw):
        return subprocess.run(["wine"] + args, env=self.env, capture_output=True, text=True, timeout=timeout, **kw)

    def start(self, args, env=None, **kw):
        e = dict(self.env)
        e.update(env or {})
        return subprocess.Popen(["wine"] + args, env=e, **kw)

    def window_facts(self, title="红隼加速器"):
        out = self.run([self.tool("window_facts.exe"), title], timeout=30)
        return json.loads(out.stdout.strip() or "{}")

    def trust(self, ca_pem):
        out = self.run([self.tool("trust_dev_ca.exe"), ca_pem], timeout=30)
        if out.returncode != 0:
            raise RuntimeError(f"trust_dev_ca: {out.stderr.strip()}")


def linked_copy(src, dst, leave_out=()):
    """The deployed folder again through hard links, less some of its files (42 MB not copied)."""
    for root, _, files in os.walk(src):
        rel = os.path.relpath(root, src)
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for f in files:
            r = os.path.normpath(os.path.join(rel, f))
            if r.replace(os.sep, "/") not in leave_out:
                os.link(os.path.join(root, f), os.path.join(dst, r))
