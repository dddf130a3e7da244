#!/usr/bin/env python3
"""The failed tests of a ctest run, from its JUnit file (ctest --output-junit), one per line:
"unstarted <name>" for a test program that ended at once printing nothing (under wine: wine did
not start it), "failed <name>" for every other failure (an assertion, a crash after output, a
time-out).

usage: test_failures.py <junit file>
       test_failures.py --pattern <name>...   a ctest -R pattern matching exactly those names
"""
import re
import sys
import xml.etree.ElementTree as ET

# A program wine did not start ends within moments; a time-out or a slow crash is a failure.
AT_ONCE_S = 10.0


def failures(junit_path):
    for case in ET.parse(junit_path).getroot().iter("testcase"):
        if case.get("status") != "fail":
            continue
        out = case.find("system-out")
        printed = (out.text or "").strip() if out is not None else ""
        quick = float(case.get("time") or "0") < AT_ONCE_S
        yield ("unstarted" if not printed and quick else "failed"), case.get("name")


def pattern(names):
    # ctest's regular expressions know no \Q..\E; each special character is escaped alone.
    return "^(" + "|".join(re.sub(r"([.\[\]()*+?^$|\\{}])", r"\\\1", n) for n in names) + ")$"


def main(argv):
    if len(argv) >= 2 and argv[1] == "--pattern":
        print(pattern(argv[2:]))
        return 0
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for kind, name in failures(argv[1]):
        print(kind, name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
