#!/usr/bin/env python3
"""The README's "by hand" session, followed literally.

Every block of README.md fenced as ```sh by-hand is taken in order, line by line, and run in one
bash shell from the top of the clone, as a reader would type it; the blocks fenced as
```sh by-hand in-rig the same way, in the shell that tests/e2e/netns_rig.sh opens in the client's
namespace of its two (the real-tunnel session; skipped where the rig cannot run). Each command's
result is checked against what its comment promises (CHECKS and RIG_CHECKS below, in README order:
a command that is added, removed or changed in one place and not the other fails the test before
anything runs).

The first session runs in network, process and mount namespaces of its own: only loopback exists
(the README's fixed port 8443 is free there), and whatever its commands leave running is seen and
ends with the namespace. The rig makes and removes its own namespaces; what must be gone after it
is those. HOME is an empty folder that must stay empty: nothing may land in the reader's home.

usage: readme_commands_test.py <source root>        (exit 77: namespaces unavailable, skipped)
"""
import glob
import json
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
STEP_LIMIT_S = 120
NS_MARK = "KES_README_NAMESPACES"
SEEN = {}  # what later checks need of earlier steps
RIGS = []  # the network namespaces of the rig sessions started here


# ---- the README's commands ---------------------------------------------------------------------
def by_hand_commands(readme_text, info):
    """(command, comment) for each command line of the blocks fenced as ```<info>, in order."""
    commands, inside, pending = [], False, ""
    for line in readme_text.split("\n"):
        fence = line.strip()
        if not inside:
            inside = fence == "```" + info
            continue
        if fence == "```":
            inside = False
            continue
        if pending:
            line = pending + line.lstrip()
            pending = ""
        if line.endswith("\\"):
            pending = line[:-1].rstrip() + " "
            continue
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        m = re.match(r"^(.*?)\s+#\s(.*)$", line)
        commands.append((m.group(1), m.group(2)) if m else (line.rstrip(), ""))
    return commands


# ---- what the session sees after each step -----------------------------------------------------
class Step:
    def __init__(self, out_dir, n):
        def read(ext):
            with open(os.path.join(out_dir, "%d.%s" % (n, ext)), encoding="utf-8", errors="replace") as f:
                return f.read()

        self.rc = int(read("rc").strip() or "-1")
        self.out = read("out")
        self.err = read("err")
        self.vars = dict(l.split("=", 1) for l in read("env").split("\n") if "=" in l)

    def lines(self):
        found = []
        for line in self.out.split("\n"):
            try:
                value = json.loads(line)
            except ValueError:
                continue
            if isinstance(value, dict):
                found.append(value)
        return found

    def one(self):
        found = self.lines()
        assert len(found) == 1, "one JSON line, got %r" % self.out
        return found[0]

    def last(self):
        found = self.lines()
        assert found, "no JSON line in %r" % self.out
        return found[-1]

    def var(self, name):
        return self.vars.get(name, "")


def ok(s):
    assert s.rc == 0, "exit %d" % s.rc


def host_answer(value):
    def check(s):
        a = s.one()
        assert a.get("answer") == "success" and a.get("value") == value, a
        assert s.rc == 0, "exit %d" % s.rc

    return check


def echo_says(address):
    def check(s):
        ok(s)
        assert json.loads(s.out) == {"ip": address}, s.out

    return check


def kesctl_last(**expected):
    def check(s):
        ok(s)
        last = s.last()
        for key, value in expected.items():
            assert last.get(key) == value, "%s: %r in %r" % (key, value, last)

    return check


def check_environment(s):
    ok(s)
    t = SEEN["T"] = s.var("T")
    assert os.path.isdir(t), t
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TMPDIR"):
        assert s.var(name).startswith(t), name


def check_devservice_started(s):
    ok(s)
    SEEN["devservice"] = s.var("DEVSERVICE")
    assert os.path.exists("/proc/%s" % SEEN["devservice"]), "no devservice process"


def check_origin(s):
    ok(s)
    assert s.var("KES_SERVICE_ORIGIN") == "https://127.0.0.1:8443", s.var("KES_SERVICE_ORIGIN")
    assert os.path.isfile(s.var("KES_EXTRA_CA")), s.var("KES_EXTRA_CA")


def check_version(s):
    ok(s)
    assert json.loads(s.out).get("version") == "1.2.32", s.out


def check_update_offer(s):
    ok(s)
    last = s.last()
    assert last.get("available") is True and last["update"]["version"] == "1.2.32", last


def check_update_download(s):
    ok(s)
    got = [l for l in s.lines() if l.get("action") == "download"]
    assert got and got[-1].get("ok") is True, s.out
    f = got[-1]["file"]
    assert f.startswith(s.var("TMPDIR")) and os.path.getsize(f) == got[-1]["bytes"], got[-1]


def check_dry_run(s):
    ok(s)
    assert s.last() == {"action": "install", "cmd": "update", "dry_run": True, "ok": True}, s.last()
    events = [l.get("event") for l in s.lines()]
    assert "would_start" in events and "started" not in events, events
    assert glob.glob(os.path.join(s.var("TMPDIR"), "kes-update-*.ps1")), "no update script written"


def check_update_dialog(s):
    ok(s)
    phases = [l["phase"] for l in s.lines() if l.get("action") == "dialog" and "title" in l]
    assert phases == ["checking", "ready", "downloading", "installing", "launched"], phases


def check_login(s):
    ok(s)
    assert s.one().get("ok") is True, s.out
    written = [f for _, _, fs in os.walk(s.var("XDG_CONFIG_HOME")) for f in fs]
    assert written, "nothing kept in XDG_CONFIG_HOME"


def measured(s):
    per_line = [l for l in s.lines() if "id" in l]
    choice = s.last()
    assert per_line and choice.get("lines") == len(per_line), s.out
    assert choice.get("auto") in {l["id"] for l in per_line}, choice
    return choice["auto"]


def check_ping(s):
    ok(s)
    measured(s)


def check_ping_excluding(s):
    ok(s)
    assert measured(s) != "hk-1"


def check_config(s):
    ok(s)
    t = s.var("T")
    line = s.one()
    assert line.get("tunnel_conf") == t + "/lo-1.conf" and line.get("proxy_conf") == t + "/lo-1-proxy.json", line
    with open(t + "/lo-1.conf") as f:
        assert f.read().startswith("[Interface]")
    with open(t + "/lo-1-proxy.json") as f:
        assert json.load(f)["inbounds"][0]["listen_port"] == 10810


def check_components(s):
    ok(s)
    folder = s.var("XDG_DATA_HOME") + "/Kestrel"
    for name in ("wireguard.exe", "sing-box.exe"):
        # copies, not links: the host takes no component through a symbolic link
        path = os.path.join(folder, name)
        assert os.path.isfile(path) and not os.path.islink(path), name


def check_kernel_dir(s):
    host_answer(s.var("XDG_DATA_HOME") + "/Kestrel")(s)


def check_system_proxy(s):
    host_answer(True)(s)
    values = glob.glob(s.var("XDG_STATE_HOME") + "/Kestrel/registry/**/values", recursive=True)
    assert any("127.0.0.1:10810" in open(v, encoding="utf-8", errors="replace").read() for v in values), values


def check_connect_auto(s):
    kesctl_last(ok=True, state="connected")(s)


def check_fallback_connect(s):
    kesctl_last(ok=True, state="connected", viaProxy=True, node="lo-3")(s)
    assert any(l.get("toast") == "已连接 TCP 备用通道" for l in s.lines()), s.out


def check_status(s):
    kesctl_last(ok=True, status="connected", node="lo-3", fallback=True, fallback_exit_ip="127.0.0.2")(s)


def check_watch(s):
    kesctl_last(event="end")(s)
    assert any(l.get("keepConnected") is True for l in s.lines()), s.out
    # the fallback that the connect before brought up, not a tunnel
    assert any(l.get("state") == "connected" and l.get("viaProxy") is True for l in s.lines()), s.out
    assert not any(l.get("viaProxy") is False for l in s.lines()), s.out


def check_app_log(s):
    ok(s)
    assert " api POST /api/login 200 " in s.out and " connect connected {" in s.out, s.out
    assert "demo@kestrel.test" not in s.out and "kestrel-demo" not in s.out, s.out


def check_diagnostics_zip(s):
    ok(s)
    for member in ("library/kestrel-app.log", "host/kestrel-host.log", "diagnostics.json"):
        assert member in s.out, s.out


def check_logout(s):
    kesctl_last(ok=True)(s)


def ended(pid):
    try:
        with open("/proc/%s/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return True
    return stat[stat.rfind(")") + 2] == "Z"


def check_cleaned_up(s):
    ok(s)
    assert not s.var("T") and not s.var("TMPDIR"), "the session's variables are still set"
    assert not os.path.exists(SEEN["T"]), "the temporary folder is still there"
    deadline = time.monotonic() + 10
    while not ended(SEEN["devservice"]) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert ended(SEEN["devservice"]), "the devservice still runs"


# Each command of the README's by-hand blocks, as written there, and what its comment promises.
KESCTL = "build/dev/tools/kesctl/kesctl"
KES_HOST = "build/dev/tools/kes_host/kes-host"
CHECKS = [
    ("./kes deps", ok),
    ("cmake --preset dev && cmake --build --preset dev -j 4 --target devservice kesctl kes-host kes_components", ok),
    ("T=$(mktemp -d); export XDG_CONFIG_HOME=$T/config XDG_DATA_HOME=$T/data XDG_STATE_HOME=$T/state TMPDIR=$T",
     check_environment),
    ("exec 3< <(build/dev/devservice/devservice --port 8443); DEVSERVICE=$!", check_devservice_started),
    ("read -r KES_SERVICE_ORIGIN KES_EXTRA_CA <&3 && export KES_SERVICE_ORIGIN KES_EXTRA_CA || exit 1", check_origin),
    ("curl -s --cacert $KES_EXTRA_CA $KES_SERVICE_ORIGIN/api/version", check_version),
    (KESCTL + " update check", check_update_offer),
    (KESCTL + " update download", check_update_download),
    (KESCTL + " update install --dry-run --app-dir $T/app", check_dry_run),
    (KESCTL + " update dialog --dry-run --app-dir $T/app", check_update_dialog),
    ("KES_PASSWORD=kestrel-demo " + KESCTL + " login demo@kestrel.test", check_login),
    (KESCTL + " ping", check_ping),
    (KESCTL + " ping --exclude hk-1", check_ping_excluding),
    (KESCTL + " config lo-1 $T", check_config),
    ("mkdir -p $XDG_DATA_HOME/Kestrel && cp build/dev/components/{wireguard,sing-box}.exe "
     "$XDG_DATA_HOME/Kestrel/", check_components),
    (KES_HOST + " kernelDir", check_kernel_dir),
    (KES_HOST + " connect $T/lo-1.conf", host_answer(True)),
    (KES_HOST + " status", host_answer("connected")),
    ("curl -s --cacert $KES_EXTRA_CA $KES_SERVICE_ORIGIN/_pub/ip", echo_says("203.0.113.31")),
    (KES_HOST + " connectProxy $T/lo-1-proxy.json", host_answer(True)),
    ("curl -s -x 127.0.0.1:10810 --cacert $KES_EXTRA_CA $KES_SERVICE_ORIGIN/_pub/ip", echo_says("127.0.0.2")),
    (KES_HOST + " setProxy 10810", check_system_proxy),
    (KES_HOST + " disconnect", host_answer(True)),
    (KESCTL + " connect auto", check_connect_auto),
    (KESCTL + " connect lo-3", check_fallback_connect),
    (KESCTL + " status", check_status),
    (KESCTL + " watch 5", check_watch),
    (KESCTL + " disconnect", kesctl_last(ok=True, state="disconnected")),
    ("cat $XDG_DATA_HOME/Kestrel/kestrel-app.log", check_app_log),
    (KESCTL + " diag $T/diag.zip", kesctl_last(ok=True)),
    ("unzip -l $T/diag.zip", check_diagnostics_zip),
    (KESCTL + " logout", check_logout),
    ("kill $DEVSERVICE; exec 3<&-; rm -rf $T; unset T XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME TMPDIR "
     "KES_SERVICE_ORIGIN KES_EXTRA_CA", check_cleaned_up),
]


def check_rig_environment(s):
    ok(s)
    t = SEEN["rig T"] = s.var("T")
    assert os.path.isdir(t) and s.var("XDG_STATE_HOME") == t + "/state", t


def check_rig_origin(s):
    ok(s)
    assert s.var("KES_SERVICE_ORIGIN") == "https://198.18.1.1:8443", s.var("KES_SERVICE_ORIGIN")
    assert s.var("KES_STANDIN_TUNNEL") == "wireguard-go"


def check_not_through_yet(s):
    assert s.rc == 1, "exit %d" % s.rc
    assert s.last().get("ok") is False, s.last()
    assert any(l.get("toast") == "连接未通过出网校验，已恢复本地网络，请切换线路重试" for l in s.lines()), s.out


def check_handed_out(s):
    ok(s)
    assert os.path.isfile(s.var("XDG_STATE_HOME") + "/Kestrel/ProgramData/kestrel.conf")


def check_interface(s):
    ok(s)
    assert "kestrel:" in s.out and "lookup 51820" in s.out, s.out


def check_rig_cleaned_up(s):
    ok(s)
    assert not os.path.exists(SEEN["rig T"]), "the temporary folder is still there"


# The real-tunnel block, in the client's namespace of tests/e2e/netns_rig.sh.
RIG_CHECKS = [
    ("umask 077; T=$(mktemp -d); export XDG_DATA_HOME=$T/data XDG_STATE_HOME=$T/state XDG_CONFIG_HOME=$T/config "
     "TMPDIR=$T", check_rig_environment),
    ("wg genkey > $T/node.key", ok),
    ("""echo '{"nodes":[{"id":"wg-1","name":"wg-1","endpoint":"198.18.0.1","region":"本地","wg_private_key":"'"""
     """$(cat $T/node.key)'"}]}' > $T/state.json""", ok),
    ("exec 3< <(ip netns exec $KES_RIG_NODE_NS build/dev/devservice/devservice --listen 198.18.1.1 --ca-dir $T/ca "
     "--state $T/state.json)", ok),
    ("read -r KES_SERVICE_ORIGIN KES_EXTRA_CA <&3 && export KES_SERVICE_ORIGIN KES_EXTRA_CA "
     "KES_STANDIN_TUNNEL=wireguard-go", check_rig_origin),
    ("export KES_PUBLIC_IP_ECHO_URL=$KES_SERVICE_ORIGIN/_pub/ip "
     "KES_CONNECTIVITY_CHECK_URL=$KES_SERVICE_ORIGIN/_pub/generate_204", ok),
    ("mkdir -p $XDG_DATA_HOME/Kestrel && cp build/dev/components/wireguard.exe $XDG_DATA_HOME/Kestrel/", ok),
    ("KES_PASSWORD=kestrel-demo " + KESCTL + " login demo@kestrel.test", check_login),
    (KESCTL + " connect wg-1", check_not_through_yet),
    ("C=$XDG_STATE_HOME/Kestrel/ProgramData/kestrel.conf", check_handed_out),
    ("ip netns exec $KES_RIG_NODE_NS wireguard-go $KES_RIG_NODE_IF", ok),
    ("ip netns exec $KES_RIG_NODE_NS wg set $KES_RIG_NODE_IF private-key $T/node.key listen-port 51820 "
     "peer \"$(sed -n 's/^PrivateKey = //p' $C | tr -d '\\r' | wg pubkey)\" "
     "allowed-ips \"$(sed -n 's/^Address = //p' $C | tr -d '\\r')\"", ok),
    ("ip -n $KES_RIG_NODE_NS address add 10.66.0.1/16 dev $KES_RIG_NODE_IF; "
     "ip -n $KES_RIG_NODE_NS link set $KES_RIG_NODE_IF up", ok),
    (KESCTL + " connect wg-1", kesctl_last(ok=True, state="connected", exit_ip="198.18.2.1")),
    ("ip address show kestrel; ip rule", check_interface),
    (KESCTL + " disconnect && " + KESCTL + " status", kesctl_last(ok=True, status="disconnected",
                                                                   exit_ip="198.18.0.2")),
    ("rm -rf $T", check_rig_cleaned_up),
]

# Each session: the fence of its blocks, how its shell starts, its checks.
SESSIONS = [
    ("sh by-hand", ["bash", "--noprofile", "--norc"], CHECKS),
    ("sh by-hand in-rig", ["tests/e2e/netns_rig.sh", "bash", "--noprofile", "--norc"], RIG_CHECKS),
]


# ---- running them ------------------------------------------------------------------------------
def run_in_namespaces():
    """This script again, as the first process of new network, pid and mount namespaces: its exit
    code (SKIP where they cannot be made here)."""
    if shutil.which("unshare") is None:
        print("readme: no unshare here: skipped")
        return SKIP
    probe = subprocess.run(["unshare", "--net", "--pid", "--mount", "--fork", "--mount-proc", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        print("readme: cannot make namespaces (needs root): skipped")
        return SKIP
    cmd = ["unshare", "--net", "--pid", "--mount", "--fork", "--mount-proc", "--kill-child",
           sys.executable] + sys.argv
    return subprocess.run(cmd, env=dict(os.environ, **{NS_MARK: "1"})).returncode


def session_environment(home):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("XDG_", "KES_")) and k not in ("TMPDIR", NS_MARK)}
    env.update(HOME=home, KES_TIME_SCALE="0.1", LC_ALL="C.UTF-8")
    return env


def run_session(root, shell, commands, checks, out_dir, home):
    """The failures; None when the shell could not start here (the rig skips without root or tun)."""
    bash = subprocess.Popen(shell, cwd=root, env=session_environment(home),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if shell[0].endswith("netns_rig.sh"):
        RIGS.extend("kes%d-%s" % (bash.pid, side) for side in "cn")
    bash.stdin.write("__o=%s\n" % out_dir)
    failures = []
    for n, ((command, comment), (_, check)) in enumerate(zip(commands, checks)):
        started = time.monotonic()
        bash.stdin.write("{ %s\n} </dev/null >\"$__o/%d.out\" 2>\"$__o/%d.err\"; echo $? >\"$__o/%d.rc\"; "
                         "{ printf 'T=%%s\\nDEVSERVICE=%%s\\n' \"$T\" \"$DEVSERVICE\"; env; } >\"$__o/%d.env\"; "
                         "echo \"@@ %d\"\n" % (command, n, n, n, n, n))
        bash.stdin.flush()
        if not wait_for_marker(bash, "@@ %d" % n):
            if n == 0 and bash.poll() == SKIP:
                return None
            failures.append("%s\n    did not end within %d s" % (command, STEP_LIMIT_S))
            break
        step = Step(out_dir, n)
        print("%5.1f s  %s" % (time.monotonic() - started, command), flush=True)
        try:
            check(step)
        except AssertionError as e:
            failures.append("%s\n    # %s\n    not so: %s\n    stderr: %s" % (command, comment, e, step.err[-2000:]))
            break  # the later steps build on this one
    try:
        bash.stdin.close()
    except BrokenPipeError:
        pass
    bash.wait(timeout=30)
    return failures


def wait_for_marker(bash, marker):
    deadline = time.monotonic() + STEP_LIMIT_S
    while time.monotonic() < deadline:
        ready, _, _ = select.select([bash.stdout], [], [], 1.0)
        if ready:
            line = bash.stdout.readline()
            if not line:
                return False
            if line.strip() == marker:
                return True
            print("  bash: " + line.rstrip())
    return False


def leftover_processes():
    """Processes of this namespace still running, but for this script; ended ones are reaped."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid == 0:
            break
    left = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if not ended(pid):
            left.append("%s %s" % (pid, cmdline))
    return left


def differences(info, commands, checks):
    written, checked = [c for c, _ in commands], [c for c, _ in checks]
    for i in range(max(len(written), len(checked))):
        a = written[i] if i < len(written) else "(none)"
        b = checked[i] if i < len(checked) else "(none)"
        if a != b:
            return ("readme: command %d of the ```%s blocks differs between the README and this test:\n"
                    "  README: %s\n  test:   %s" % (i + 1, info, a, b))
    return None


def run_sessions(root, sessions, in_namespaces):
    """Runs the sessions one after the other in one empty HOME; 0, 1 on a failure, SKIP when none
    could start."""
    if in_namespaces:
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    home = tempfile.mkdtemp(prefix="kes-readme-home-")
    out_dir = tempfile.mkdtemp(prefix="kes-readme-steps-")
    started = time.monotonic()
    failures, count = [], 0
    for info, shell, commands, checks in sessions:
        print("readme: the ```%s blocks" % info, flush=True)
        steps = os.path.join(out_dir, info.replace(" ", "-"))
        os.mkdir(steps)
        found = run_session(root, shell, commands, checks, steps, home)
        if found is None:
            print("readme: the ```%s session cannot start here: skipped" % info)
            continue
        count += len(commands)
        failures += found
        if failures:
            break
    if not failures and in_namespaces:
        failures += port_in_use_stops_the_session(root, sessions[0][2], home)
    if not failures:
        if os.listdir(home):
            failures.append("the session wrote into HOME: %s" % os.listdir(home))
        left = leftover_processes() if in_namespaces else leftover_rigs()
        if left:
            failures.append("still there after the last step:\n    " + "\n    ".join(left))
    print("readme: %d commands in %.1f s" % (count, time.monotonic() - started))
    for f in failures:
        print("FAILED: " + f)
    if not failures:
        shutil.rmtree(out_dir, ignore_errors=True)
        shutil.rmtree(home, ignore_errors=True)
    return 1 if failures else (0 if count else SKIP)


def port_in_use_stops_the_session(root, commands, home):
    """The README's session started while something else holds port 8443: the devservice says so,
    and the session ends at the line that reads the origin, rather than going on without one."""
    written = [c for c, _ in commands]
    first = next(i for i, c in enumerate(written) if c.startswith("T=$(mktemp"))
    last = next(i for i, c in enumerate(written) if c.startswith("curl "))
    scratch = tempfile.mkdtemp(prefix="kes-readme-taken-")
    taken = socket.socket()
    taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    taken.bind(("127.0.0.1", 8443))
    taken.listen()
    try:
        env = dict(session_environment(home), TMPDIR=scratch)
        r = subprocess.run(["bash", "--noprofile", "--norc"], cwd=root, env=env, capture_output=True, text=True,
                           input="\n".join(written[first:last + 1]) + "\necho still-going\n", timeout=STEP_LIMIT_S)
    finally:
        taken.close()
        shutil.rmtree(scratch, ignore_errors=True)
    found = []
    if r.returncode == 0 or "still-going" in r.stdout or "version" in r.stdout:
        found.append("with port 8443 taken the session went on (exit %d): %s" % (r.returncode, r.stdout))
    if "devservice: port 8443 on 127.0.0.1 is in use" not in r.stderr:
        found.append("with port 8443 taken the devservice did not say so: %s" % r.stderr)
    print("readme: with port 8443 taken the session ends at the origin: %s" % ("no" if found else "yes"))
    return found


def leftover_rigs():
    """Namespaces of the rig sessions run here that outlived them (the rig removes its own)."""
    return ["network namespace " + n for n in RIGS if os.path.exists("/run/netns/" + n)]


def main():
    root = os.path.abspath(sys.argv[1])
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    sessions = []
    for info, shell, checks in SESSIONS:
        commands = by_hand_commands(readme, info)
        differ = differences(info, commands, checks)
        if differ:
            print(differ)
            return 1
        sessions.append((info, shell, commands, checks))

    # The session in namespaces of its own; the real-tunnel one from here, since the rig makes
    # its two namespaces itself and judges stale ones of earlier runs by their owner's process id,
    # which only means something in this pid namespace.
    if os.environ.get(NS_MARK) == "1":
        return run_sessions(root, sessions[:1], True)
    first = run_in_namespaces()
    if first not in (0, SKIP):
        return first
    rig = run_sessions(root, sessions[1:], False)
    return first if rig == SKIP else rig

if __name__ == "__main__":
    sys.exit(main())
