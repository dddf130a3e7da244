#!/usr/bin/env python3
"""./kes as a newcomer meets it, with fakes of the tools it drives.

The script and tools/test_failures.py are copied into a scratch root (./kes works from its own
folder), and PATH starts with fakes of cmake, ctest, dpkg-query, apt-get and sudo that log each
call and play their part from the FAKE_* variables. So help can be shown to run nothing at all,
the build's progress and failure can be seen without a build, and the retry of a test program
that wine did not start can be played with every outcome.

usage: kes_script_test.py <source root>
"""
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile

FAKE_TOOL = r'''#!/usr/bin/env python3
import json, os, sys
name = os.path.basename(sys.argv[0])
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write(json.dumps([name] + sys.argv[1:]) + "\n")
if name == "dpkg-query":
    print("install ok installed", end="")
elif name == "cmake" and "--build" in sys.argv:
    steps = int(os.environ.get("FAKE_STEPS", "40"))
    for i in range(1, steps + 1):
        print("[%d/%d] Building CXX object step%d.o" % (i, steps, i))
        if os.environ.get("FAKE_BUILD") == "fail" and i == steps // 2:
            print("FAILED: step%d.o" % i)
            print("step%d.cpp:1:1: error: expected a declaration" % i)
            print("ninja: build stopped: subcommand failed.")
            sys.exit(1)
elif name == "ctest":
    # FAKE_RUNS: one list per run, of [test, status, output, seconds]
    runs = json.loads(os.environ.get("FAKE_RUNS", "[]"))
    count_file = os.environ["FAKE_LOG"] + ".ctest"
    n = int(open(count_file).read()) if os.path.exists(count_file) else 0
    open(count_file, "w").write(str(n + 1))
    cases = runs[n] if n < len(runs) else []
    junit = sys.argv[sys.argv.index("--output-junit") + 1]
    from xml.sax.saxutils import escape
    with open(junit, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="%d">\n' % len(cases))
        for test, status, output, seconds in cases:
            f.write('\t<testcase name="%s" classname="%s" time="%s" status="%s">\n' %
                    (test, test, seconds, status))
            if status == "fail":
                f.write('\t\t<failure message=""/>\n')
            f.write("\t\t<system-out>%s</system-out>\n\t</testcase>\n" % escape(output))
        f.write("</testsuite>")
    sys.exit(8 if any(c[1] == "fail" for c in cases) else 0)
'''


class Root:
    """A scratch copy of the script with its fakes."""

    def __init__(self, source):
        self.dir = tempfile.mkdtemp(prefix="kes-script-")
        shutil.copy(os.path.join(source, "kes"), self.dir)
        os.makedirs(os.path.join(self.dir, "tools"))
        shutil.copy(os.path.join(source, "tools", "test_failures.py"), os.path.join(self.dir, "tools"))
        self.bin = os.path.join(self.dir, "fake-bin")
        os.makedirs(self.bin)
        for tool in ("cmake", "ctest", "dpkg-query", "apt-get", "sudo", "wine", "wineboot"):
            path = os.path.join(self.bin, tool)
            with open(path, "w") as f:
                f.write(FAKE_TOOL)
            os.chmod(path, 0o755)
        self.log = os.path.join(self.dir, "calls.log")

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("KES_", "FAKE_"))}
        env.update(PATH=self.bin + os.pathsep + env.get("PATH", ""), FAKE_LOG=self.log, KES_JOBS="2")
        env.update(extra)
        return env

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def run(self, args, **extra):
        return subprocess.run([os.path.join(self.dir, "kes")] + args, env=self.env(**extra),
                              capture_output=True, text=True, timeout=60)

    def source(self, script, **extra):
        """Runs `script` in bash with ./kes sourced (its functions, no main)."""
        return subprocess.run(["bash", "-c", 'source "$0/kes" && ' + script, self.dir], env=self.env(**extra),
                              capture_output=True, text=True, timeout=60)

    def on_a_terminal(self, script, **extra):
        """The same with stdout on a pseudo-terminal: what a person's terminal receives."""
        pid, fd = pty.fork()
        if pid == 0:
            os.execve("/bin/bash", ["bash", "-c", 'source "$0/kes" && ' + script, self.dir], self.env(**extra))
        out = b""
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        _, status = os.waitpid(pid, 0)
        return os.waitstatus_to_exitcode(status), out.decode("utf-8", "replace")

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def check_help_runs_nothing(root):
    for args in (["help"], ["--help"], ["-h"], ["run", "--help"], ["test", "--help"], ["windows", "-h"],
                 ["fuzz", "30", "--help"], ["run", "--headless", "me", "--help"]):
        r = root.run(args)
        assert r.returncode == 0, (args, r.returncode, r.stderr)
        assert r.stdout.startswith("One entry point"), (args, r.stdout)
        for command in ("run", "test", "windows", "asan", "deps", "KES_JOBS"):
            assert command in r.stdout, (args, command)
        assert r.stderr == "", (args, r.stderr)
    assert root.calls() == [], root.calls()  # no package check, no build, no test


def check_refused_command_lines(root):
    cases = [
        (["nope"], "kes: unknown command: nope", True),
        ([], "One entry point", True),
        (["test", "now"], "kes: test takes no arguments (got: now)", False),
        (["soak", "many"], "kes: soak takes a whole number (got: many)", False),
        (["fuzz", "1", "2"], "kes: fuzz takes at most one number of seconds (got: 1 2)", False),
        (["run", "--fast"], "kes: run takes only --headless [kesctl command...] (got: --fast)", False),
    ]
    for args, first, with_usage in cases:
        r = root.run(args)
        assert r.returncode == 2, (args, r.returncode)
        assert r.stdout == "", (args, r.stdout)
        assert r.stderr.startswith(first), (args, r.stderr)
        assert ("One entry point" in r.stderr) == with_usage, (args, r.stderr)
    assert root.calls() == [], root.calls()


def check_progress_without_a_terminal(root):
    r = root.source("build dev kesctl", FAKE_STEPS="200")
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    # a line at each tenth, and the end: not one line per step
    assert 10 <= len(lines) <= 12, lines
    assert lines[0] == "kes: building dev (kesctl): 1/200", lines
    assert lines[-2] == "kes: building dev (kesctl): 200/200", lines
    assert lines[-1].startswith("kes: building dev (kesctl): done in "), lines
    with open(os.path.join(root.dir, "build", "logs", "dev.log")) as f:
        assert f.read().count("Building CXX object") == 200
    builds = [c for c in root.calls() if c[0] == "cmake" and "--build" in c]
    assert builds == [["cmake", "--build", "--preset", "dev", "-j", "2", "--target", "kesctl"]], builds


def check_progress_on_a_terminal(root):
    code, out = root.on_a_terminal("build dev", FAKE_STEPS="50")
    assert code == 0, out
    # redrawn in place: each step after a carriage return, one line in the end
    assert out.count("\r\x1b[K") >= 50, out
    assert "[50/50] Building CXX object step50.o" in out, out
    assert out.replace("\r\n", "\n").count("\n") == 1, repr(out)
    assert re.search(r"\r\x1b\[Kkes: building dev: done in \d+ s\r\n$", out), repr(out)


def check_a_failed_build_shows_the_error_and_the_log(root):
    r = root.source("build dev", FAKE_BUILD="fail", FAKE_STEPS="20")
    assert r.returncode != 0
    log = os.path.join(root.dir, "build", "logs", "dev.log")
    assert "kes: building dev failed:" in r.stderr, r.stderr
    assert "FAILED: step10.o" in r.stderr and "error: expected a declaration" in r.stderr, r.stderr
    assert "ninja: build stopped" not in r.stderr, r.stderr
    assert r.stderr.rstrip().endswith("kes: the whole log: " + log), r.stderr
    assert "Building CXX object step3.o" not in r.stderr  # the steps that went well stay in the log


def ok(test):
    return [test, "run", "[ RUN ] ok\n[ OK ]", "0.8"]


def failed(test, output="win32_platform_test.cpp:648: Failure\nExpected equality", seconds="1.2"):
    return [test, "fail", output, seconds]


def unstarted(test):
    return [test, "fail", "", "0.3"]


def check_only_an_unstarted_test_program_runs_again(root):
    cases = [
        # runs of ctest, the exit, what the second run was asked for, what the end says
        ("all pass", [[ok("A.one"), ok("B.two")]], 0, None, None),
        ("wine did not start one", [[ok("A.one"), unstarted("W.start")], [ok("W.start")]], 0,
         "^(W\\.start)$", "kes: passed under wine, after a second start (wine's start-up, nothing else): W.start"),
        ("an assertion fails: no second run", [[failed("W.copy"), ok("A.one")], [ok("W.copy")]], 1, None,
         "kes: failed under wine (not retried): W.copy"),
        ("an assertion beside a start-up", [[failed("W.copy"), unstarted("W.start")], [ok("W.start")]], 1,
         None, "kes: failed under wine (not retried): W.copy"),
        ("not started twice", [[unstarted("W.start")], [unstarted("W.start")]], 1, "^(W\\.start)$",
         "kes: failed under wine on the second run too: W.start"),
        ("silent but slow: a time-out, not start-up", [[failed("W.hang", "", "300.0")]], 1, None,
         "kes: failed under wine (not retried): W.hang"),
    ]
    for name, runs, code, pattern, says in cases:
        if os.path.exists(root.log):
            os.remove(root.log)
        if os.path.exists(root.log + ".ctest"):
            os.remove(root.log + ".ctest")
        r = root.source("tests_under_wine mingw", FAKE_RUNS=json.dumps(runs))
        assert r.returncode == code, (name, r.returncode, r.stdout, r.stderr)
        ctests = [c for c in root.calls() if c[0] == "ctest"]
        asked = [c[c.index("-R") + 1] for c in ctests if "-R" in c]
        assert asked == ([pattern] if pattern else []), (name, asked)
        if says:
            assert says in r.stdout + r.stderr, (name, r.stdout, r.stderr)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    checks = [check_help_runs_nothing, check_refused_command_lines, check_progress_without_a_terminal,
              check_progress_on_a_terminal, check_a_failed_build_shows_the_error_and_the_log,
              check_only_an_unstarted_test_program_runs_again]
    failures = 0
    for check in checks:
        root = Root(argv[1])
        try:
            check(root)
            print("PASS", check.__name__)
        except AssertionError as e:
            failures += 1
            print("FAIL", check.__name__, e)
        finally:
            root.remove()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
