"""The wine launcher of the window road: the Windows program (kestrel.exe with data\\app.dll and
Qt beside it, the deployed folder of the mingw-app build) under wine, in a prefix and on an Xvfb of
its own (tests/e2e/wine/wine_session.py), against the devservice of the Linux build serving the
Windows fakes of wireguard.exe and sing-box.exe as the components. The system proxy is the
prefix's registry; the dev CA is put into the prefix's root store, where wine's Schannel looks.
KES_WINE_BUILD names the mingw-app build folder."""
import glob
import os
import sys

from launcher import Launcher

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from wine_session import WineSession  # noqa: E402

INTERNET_SETTINGS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
TITLE = "红隼加速器"


def make_launcher(build, out):
    return WineLauncher(build, out)


class WineLauncher(Launcher):
    name = "wine"
    # A first start under wine also loads Qt's DLLs from a cold cache.
    start_limit = 120

    def __init__(self, build, out):
        super().__init__(build, out)
        self.windows_build = os.path.abspath(os.environ["KES_WINE_BUILD"])
        self.deploy = os.path.join(self.windows_build, "deploy")
        self.session = WineSession(self.windows_build, os.path.join(self.work, "prefix"))
        self.trusted = None

    def setup(self):
        self.session.__enter__()

    def teardown(self):
        # Ending the prefix's wineserver ends all it runs: the program, the fake tunnel service,
        # the proxies.
        self.session.__exit__(None, None, None)
        if os.environ.get("KES_ROAD_KEEP"):
            print(f"note: the road's prefix and folders are kept in {self.work}")
            return
        super().teardown()

    def service_arguments(self):
        return ["--downloads", os.path.join(self.windows_build, "components")]

    def command(self):
        return ["wine", os.path.join(self.deploy, "kestrel.exe")]

    def environment(self, service):
        if self.trusted != service.ca:
            self.session.trust(service.ca)
            self.trusted = service.ca
        env = dict(self.session.env)
        env.update({
            "KES_SERVICE_ORIGIN": service.origin,
            "KES_EXTRA_CA": self.program_path(service.ca),
            "KES_PUBLIC_IP_ECHO_URL": service.origin + "/_pub/ip",
            "KES_CONNECTIVITY_CHECK_URL": service.origin + "/_pub/generate_204",
        })
        return env

    def program_path(self, host_path):
        # Wine's drive Z: is the machine's root.
        return "Z:" + os.path.abspath(host_path).replace("/", "\\")

    def preferences_folder(self):
        found = glob.glob(os.path.join(self.session.prefix, "drive_c/users/*/AppData/Local/Kestrel/prefs"))
        users = [u for u in glob.glob(os.path.join(self.session.prefix, "drive_c/users/*"))
                 if os.path.basename(u) != "Public"]
        return found[0] if found else os.path.join(users[0], "AppData/Local/Kestrel/prefs")

    def components_folder(self):
        # LOCALAPPDATA\Kestrel, beside the stored values
        return os.path.dirname(self.preferences_folder())

    def shared_data_folder(self):
        return os.path.join(self.session.prefix, "drive_c/ProgramData/Kestrel")

    def prefix_processes(self):
        """(pid, image name) of every Linux process of this prefix: wine's server, its own
        programs, the program and whatever it started. Wine names a process by its Windows
        path in cmdline; the server keeps its Linux one."""
        mine = b"WINEPREFIX=" + os.fsencode(self.session.prefix)
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if mine not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    program = f.read().split(b"\0")[0].decode(errors="replace")
            except OSError:
                continue
            found.append((int(pid), program.replace("\\", "/").rsplit("/", 1)[-1].lower()))
        return found

    def program_pid(self, program):
        # `wine kestrel.exe` may run the program in a process other than the one started
        ours = [pid for pid, image in self.prefix_processes() if image == "kestrel.exe"]
        if not ours:
            raise AssertionError("no process of the prefix runs kestrel.exe")
        return program.proc.pid if program.proc.pid in ours else ours[0]

    def system_pids(self):
        product = {"kestrel.exe", "wireguard.exe", "sing-box.exe", "taskkill.exe", "wine", "wine64"}
        return [pid for pid, image in self.prefix_processes() if image not in product]

    def close_window(self, program):
        out = self.session.run([self.session.tool("window_facts.exe"), TITLE, "close"], timeout=60)
        if '"count":0' in out.stdout:
            raise AssertionError("the program's window was not found")

    def system_proxy(self):
        out = {"ProxyEnable": None, "ProxyServer": None, "ProxyOverride": None}
        text = self.session.run(["reg", "query", INTERNET_SETTINGS], timeout=60).stdout
        for line in text.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0] in out:
                data = parts[2] if len(parts) == 3 else ""
                out[parts[0]] = int(data, 16) if parts[1] == "REG_DWORD" else data
        return out

    def set_system_proxy(self, values):
        for name, value in values.items():
            if value is None:
                self.session.run(["reg", "delete", INTERNET_SETTINGS, "/v", name, "/f"], timeout=60)
            elif isinstance(value, int):
                self.session.run(["reg", "add", INTERNET_SETTINGS, "/v", name, "/t", "REG_DWORD", "/d",
                                  str(value), "/f"], timeout=60)
            else:
                self.session.run(["reg", "add", INTERNET_SETTINGS, "/v", name, "/t", "REG_SZ", "/d", value,
                                  "/f"], timeout=60)
