#!/usr/bin/env python3
"""Every test of a build that runs a given program carries the given properties, as ctest itself
reads them (a property set at discovery can be lost on the way).

usage: check_test_properties.py <ctest> <build dir> <program> NAME=VALUE...
"""
import json
import subprocess
import sys


def main(argv):
    if len(argv) < 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    ctest, build, program = argv[1], argv[2], argv[3]
    wanted = [a.split("=", 1) for a in argv[4:]]
    shown = subprocess.run([ctest, "--show-only=json-v1", "--test-dir", build], capture_output=True, text=True,
                           check=True)
    # the program itself, or under the cross build's emulator (wine)
    tests = [t for t in json.loads(shown.stdout)["tests"] if program in t.get("command", [])[:2]]
    if not tests:
        print("no test runs %s" % program)
        return 1
    missing = []
    for t in tests:
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        for name, value in wanted:
            have = props.get(name)
            if value not in (have if isinstance(have, list) else [have]):
                missing.append("%s: %s is %r, not %r" % (t["name"], name, have, value))
    for m in missing:
        print(m)
    print("%d tests, %d properties missing" % (len(tests), len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
