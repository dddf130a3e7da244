#!/usr/bin/python3
"""The Windows program under wine beside the Linux program, on this machine in one run: the same
devservice on loopback, the same figures, the same way of taking them from outside, through the
window road's launchers (tests/e2e/window) and the library's test driver. One line per figure,
each system's figure with the machine's load (1-minute average, at its start and end) beside it:

  1. process start to the first painted frame of the login screen, median of the runs (the
     program's test hook KES_FIRST_FRAME prints a line at its first frame; the clock starts
     just before the process does; one start before them warms the caches and is not counted)
  2. private memory after sign-in: RssAnon of /proc/<pid>/status of the Linux process that
     runs the program, with Private_Dirty and Private_Clean of its smaps_rollup beside it
     (Private_Clean is the libraries' pages that no other process maps at the time, so it
     moves with what else runs on the machine; RssAnon is near what Windows counts as the
     private working set)
  3. CPU connected and idle: utime + stime of that process over the idle time, as the share
     of one core (under wine, wine's own processes beside it are given too)
  4. the sing-box component (the padded fake, as the devservice serves it) downloaded by the
     program, connecting a line that needs the proxy, against curl on this machine fetching
     the same file from the same devservice: from the request's arrival in the devservice's
     request log to the file complete (the program's file in place, curl's exit)

The figures are at real time (KES_TIME_SCALE is not used). Not a test: nothing here is judged
but each line's goal, the same as kes_startup_bench's and kes_bench download's.

  bench/wine_figures.py [--runs N] [--idle SECONDS] [--only linux|wine] [--out DIR]
                        [<Linux build dir> [<mingw-app build dir>]]
default: 10 runs, 60 s idle, build/dev and build/mingw-app (after ./kes windows); the logs of
the starts, the programs and the devservices go to DIR (default a new folder in /tmp)."""
import argparse
import importlib
import os
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "window"))
from dev_service import DevService  # noqa: E402
from window_road import CONNECT_LIMIT, DEMO_EMAIL, DEMO_PASSWORD, STEP_LIMIT, Road  # noqa: E402

FRAME_LIMIT = 120
# Let the program finish what it does right after a step (the account, the lines' latencies,
# the first status ticks) before a figure is taken.
SETTLE = 8
# A line whose tunnel exit moves, for the idle connection; then the line that runs through the
# proxy alone, whose connect downloads sing-box.
TUNNEL_LINE = "jp-1"
PROXY_LINE = "tcp-1"
COMPONENT = "sing-box.exe"
DOWNLOAD_ROUNDS = 3

GOALS = {"frame": ("median under 500 ms", lambda ms: ms < 500),
         "memory": ("under 100 MB", lambda mb: mb < 100),
         "cpu": ("under 0.3 %", lambda pct: pct < 0.3),
         "download": ("program/curl speed >= 0.95", lambda r: r >= 0.95)}


def build_type(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip() or "no build type"
    except OSError:
        pass
    return "build type unknown"


def load():
    return os.getloadavg()[0]


class Loaded:
    """A figure's text with the machine's load over the time it was taken."""

    def __init__(self):
        self.start = load()
        self.text = ""

    def done(self, text):
        self.text = f"{text} [load {self.start:.1f}→{load():.1f}]"
        return self


def goal(kind, value):
    what, met = GOALS[kind]
    return f"(goal {what}: {'met' if met(value) else 'NOT met'})"


def proc_fields(pid, name):
    """The kB values of /proc/<pid>/<name> ("Key:   123 kB" lines) as a dict."""
    out = {}
    with open(f"/proc/{pid}/{name}") as f:
        for line in f:
            key, _, rest = line.partition(":")
            parts = rest.split()
            if len(parts) == 2 and parts[1] == "kB":
                out[key] = int(parts[0])
    return out


def anon_kb(pid):
    try:
        return proc_fields(pid, "status").get("RssAnon", 0)
    except OSError:  # ended meanwhile
        return 0


def cpu_ticks(pid):
    """utime + stime of every thread of the process, in clock ticks."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return 0
    fields = stat[stat.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def median_text(ms):
    return f"median {statistics.median(ms):.0f} ms (min {min(ms):.0f}, max {max(ms):.0f})"


class System:
    """The figures of one system: its launcher, its devservice, its program."""

    def __init__(self, name, build, out, runs, idle):
        self.name = name
        self.out = os.path.join(out, name)
        os.makedirs(self.out, exist_ok=True)
        self.launcher = importlib.import_module(f"{name}_launcher").make_launcher(build, self.out)
        self.build = build
        self.runs = runs
        self.idle = idle
        self.service = None
        self.figures = {}

    def note(self, text):
        print(f"{self.name}: {text}", flush=True)

    def run(self):
        self.launcher.setup()
        try:
            self.service = DevService(self.build, self.launcher.work, self.out, self.launcher.service_arguments())
            self.first_frames()
            road = Road(self.launcher, self.build, self.out)
            road.service = self.service
            road.start()
            try:
                self.signed_in(road)
                self.idle_connected(road)
                self.download(road)
            finally:
                road.program.kill()
        finally:
            if self.service:
                self.service.stop()
            self.launcher.teardown()

    # ---- 1. start to the first frame
    def start_once(self, env, index):
        log = open(os.path.join(self.out, f"first-frame-{index}.log"), "wb")
        reading, writing = os.pipe()
        started = time.monotonic()
        proc = subprocess.Popen(self.launcher.command(), env=env, stdout=writing, stderr=log)
        os.close(writing)
        seen, out = None, b""
        deadline = started + FRAME_LIMIT

        def watch():
            # A pipe's reader sees the line as soon as it is written.
            nonlocal seen, out
            while True:
                chunk = os.read(reading, 65536)
                if not chunk:
                    return
                out += chunk
                if seen is None and b'"firstFrame"' in out:
                    seen = time.monotonic()

        reader = threading.Thread(target=watch, daemon=True)
        reader.start()
        while seen is None and proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.002)
        # KES_FIRST_FRAME=close: the window closes itself after its first frame
        try:
            proc.wait(60)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        reader.join(5)
        log.write(out)
        log.close()
        if seen is None:
            raise AssertionError(f"start {index}: no first frame (exit {proc.returncode}); see {log.name}")
        return (seen - started) * 1000

    def first_frames(self):
        env = self.launcher.environment(self.service)
        env["KES_FIRST_FRAME"] = "close"
        self.start_once(env, 0)
        figure = Loaded()
        ms = []
        for i in range(1, self.runs + 1):
            ms.append(self.start_once(env, i))
            self.note(f"first frame {i}/{self.runs}: {ms[-1]:.0f} ms")
        text = median_text(ms)
        # The starts follow each other, so the system's own processes (wine's server and its
        # programs, which linger a few seconds after the last program) are up for each, as a
        # Windows session's are. Once more after they have ended: wine's own start as well.
        if self.launcher.system_pids():
            deadline = time.monotonic() + 60
            while self.launcher.system_pids() and time.monotonic() < deadline:
                time.sleep(0.2)
            if not self.launcher.system_pids():
                text += f"; {self.start_once(env, self.runs + 1):.0f} ms with wine's own processes starting too"
        self.figures["frame"] = figure.done(f"{text} {goal('frame', statistics.median(ms))}")

    # ---- 2. memory after sign-in
    def signed_in(self, road):
        d = road.d
        d.wait_shown("emailField", STEP_LIMIT)
        d.type("emailField", DEMO_EMAIL)
        d.type("passwordField", DEMO_PASSWORD)
        d.press("submitButton")
        d.wait_shown("shell", STEP_LIMIT)
        d.wait("accountFirstLine", "text", "de**@kestrel.test", limit=STEP_LIMIT)
        figure = Loaded()
        time.sleep(SETTLE)
        pid = self.launcher.program_pid(road.program)
        anon = anon_kb(pid) / 1024
        rollup = proc_fields(pid, "smaps_rollup")
        text = (f"RssAnon {anon:.1f} MB (smaps_rollup Private_Dirty {rollup.get('Private_Dirty', 0) / 1024:.1f} MB, "
                f"Private_Clean {rollup.get('Private_Clean', 0) / 1024:.1f} MB)")
        helpers = self.launcher.system_pids()
        if helpers:
            theirs = sum(anon_kb(p) for p in helpers) / 1024
            text += f", wine's own {len(helpers)} processes RssAnon {theirs:.1f} MB more"
        self.figures["memory"] = figure.done(f"{text} {goal('memory', anon)}")
        self.note(f"private memory after sign-in: {self.figures['memory'].text}")

    # ---- 3. CPU connected and idle
    def idle_connected(self, road):
        road.pick(TUNNEL_LINE)
        road.connected_to(TUNNEL_LINE)
        road.page(0, "homePage")
        road.d.wait_text("statusText", "已连接", CONNECT_LIMIT)
        time.sleep(SETTLE)
        pid = self.launcher.program_pid(road.program)
        helpers = self.launcher.system_pids()
        self.note(f"connected to {TUNNEL_LINE}; idle for {self.idle} s")
        figure = Loaded()
        # Nothing talks to the program while it idles: not even the driver.
        before, helpers_before, started = cpu_ticks(pid), sum(cpu_ticks(p) for p in helpers), time.monotonic()
        time.sleep(self.idle)
        seconds = time.monotonic() - started
        tick = os.sysconf("SC_CLK_TCK")
        share = (cpu_ticks(pid) - before) / tick / seconds * 100
        text = f"{share:.2f} % of one core over {seconds:.0f} s"
        if helpers:
            extra = (sum(cpu_ticks(p) for p in helpers) - helpers_before) / tick / seconds * 100
            text += f", wine's own processes {extra:.2f} % more"
        self.figures["cpu"] = figure.done(f"{text} {goal('cpu', share)}")
        self.note(f"CPU connected and idle: {self.figures['cpu'].text}")

    # ---- 4. the component download against curl
    def curl_once(self, target):
        url = f"{self.service.origin}/downloads/{COMPONENT}"
        before = len(self.service.requests(f"/downloads/{COMPONENT}"))
        subprocess.run(["curl", "-sS", "--fail", "--noproxy", "*", "--cacert", self.service.ca, "-o", target, url],
                       check=True, timeout=300)
        done = time.time()
        log = self.service.requests(f"/downloads/{COMPONENT}")
        assert len(log) == before + 1, "curl's request is not in the devservice's log"
        return done - log[-1]["at_ms"] / 1000

    def program_download(self, road, round_):
        """Seconds from the program's request to its file in place, connecting the proxy line."""
        placed = os.path.join(self.launcher.components_folder(), COMPONENT)
        assert not os.path.exists(placed), f"{COMPONENT} is there before the connect that needs it"
        before = len(self.service.requests(f"/downloads/{COMPONENT}"))
        road.pick(PROXY_LINE)
        deadline = time.monotonic() + CONNECT_LIMIT
        while not os.path.exists(placed):
            if time.monotonic() > deadline:
                raise AssertionError(f"{COMPONENT} was not in place within {CONNECT_LIMIT} s")
            time.sleep(0.002)
        done = time.time()
        log = self.service.requests(f"/downloads/{COMPONENT}")
        assert len(log) == before + 1, f"the program asked for {COMPONENT} {len(log) - before} times"
        road.connected_to(PROXY_LINE)
        # Disconnected (the proxy ends) and the component gone again, for the next round: the
        # download and the host's protected copy, which it runs.
        road.page(0, "homePage")
        road.d.press("connectButton")
        road.d.wait_text("statusText", "未连接", CONNECT_LIMIT)
        os.remove(placed)
        os.remove(os.path.join(self.launcher.shared_data_folder(), COMPONENT))
        seconds = done - log[-1]["at_ms"] / 1000
        self.note(f"{COMPONENT} download {round_}: program {seconds:.2f} s")
        return seconds

    def download(self, road):
        target = os.path.join(self.launcher.work, "curl-" + COMPONENT)
        figure = Loaded()
        ours, curl = [], []
        # curl and the program in turn, so that a change in the machine's load meets both
        for round_ in range(1, DOWNLOAD_ROUNDS + 1):
            curl.append(self.curl_once(target))
            ours.append(self.program_download(road, round_))
        size_mb = os.path.getsize(target) / 1e6
        os.remove(target)
        mine, theirs = statistics.median(ours), statistics.median(curl)
        self.figures["download"] = figure.done(
            f"program median {mine:.2f} s ({size_mb / mine:.0f} MB/s; {min(ours):.2f}–{max(ours):.2f}), "
            f"curl median {theirs:.2f} s ({size_mb / theirs:.0f} MB/s; {min(curl):.2f}–{max(curl):.2f}), "
            f"{DOWNLOAD_ROUNDS} each {goal('download', theirs / mine)}")
        self.figures["size"] = size_mb
        self.note(f"{COMPONENT} download: {self.figures['download'].text}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--idle", type=float, default=60)
    parser.add_argument("linux_build", nargs="?", default=os.path.join(ROOT, "build/dev"))
    parser.add_argument("wine_build", nargs="?", default=os.path.join(ROOT, "build/mingw-app"))
    parser.add_argument("--out", default=None, help="logs of the run (default a temporary folder)")
    parser.add_argument("--only", choices=("linux", "wine"), help="one system's figures alone")
    args = parser.parse_args()
    linux_build, wine_build = os.path.abspath(args.linux_build), os.path.abspath(args.wine_build)
    for path in (os.path.join(linux_build, "bin/kestrel"), os.path.join(wine_build, "deploy/kestrel.exe")):
        if not os.path.exists(path):
            print(f"wine_figures: {path} is missing (cmake --build --preset dev; ./kes windows)", file=sys.stderr)
            return 1
    os.environ.pop("KES_TIME_SCALE", None)
    os.environ["KES_WINE_BUILD"] = wine_build
    out = args.out or subprocess.run(["mktemp", "-d", "/tmp/kes-wine-figures.XXXXXX"], capture_output=True,
                                     text=True, check=True).stdout.strip()
    systems = [System(name, linux_build, out, args.runs, args.idle)
               for name in ("linux", "wine") if args.only in (None, name)]
    for s in systems:
        started = time.monotonic()
        try:
            s.run()
        except AssertionError as e:
            print(f"{s.name}: FAILED: {e}; logs in {s.out}", file=sys.stderr)
            return 1
        s.note(f"done in {time.monotonic() - started:.0f} s")
    wine_version = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    about = {"linux": f"{linux_build}/bin/kestrel ({build_type(linux_build)}) on its own Xvfb (xcb)",
             "wine": f"{wine_build}/deploy/kestrel.exe ({build_type(wine_build)}) under {wine_version} in its own "
                     "prefix and Xvfb (OpenGL scene graph)"}
    print("\n" + " | ".join(f"{s.name}: {about[s.name]}" for s in systems) +
          f" | {os.cpu_count()} cores, real time; logs in {out}")
    sizes = " / ".join(f"{s.figures['size']:.1f}" for s in systems)
    lines = [("frame", f"start to the first painted frame of the login screen, {args.runs} starts"),
             ("memory", "private memory after sign-in"),
             ("cpu", f"CPU connected ({TUNNEL_LINE}) and idle, utime+stime"),
             ("download", f"{COMPONENT} download ({sizes} MB), request to file complete, "
                          "against Linux curl on the same devservice")]
    for key, what in lines:
        print(f"{what}: " + " | ".join(f"{s.name} {s.figures[key].text}" for s in systems))
    return 0


if __name__ == "__main__":
    sys.exit(main())
