#!/usr/bin/env python3
"""Whether a build of the application library carries the test driver, told from its bytes:
the names only the driver's code has (its environment variables, classes, messages), wherever
they sit in the file (symbols, strings, debug information), in 8-bit or UTF-16 text. A library of a test-hook build must
have every one of them, which keeps the list true to the driver; a library built with the hooks
off must have none.

  library_markers_check.py --has <library> --lacks <library>
Either may be left out. A --lacks library that does not exist is skipped (exit 77) with the
reason, unless --require is given."""
import argparse
import os
import sys

MARKERS = [
    b"KES_TEST_DRIVER",  # also KES_TEST_DRIVER_PORT_FILE
    b"TestDriver",
    b"DriverCommands",
    b"DriverConnection",
    b"PropertyWait",
    b"ItemFinder",
    b"PropertyReader",
    b"test driver: listening",
    b"unknown cmd",
    b"did not take the keyboard focus",
]
SKIP = 77


def found(path):
    """The markers in the file, as 8-bit text or as UTF-16 (Qt's string literals)."""
    with open(path, "rb") as f:
        data = f.read()
    return [m.decode() for m in MARKERS if m in data or m.decode().encode("utf-16-le") in data]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--has")
    parser.add_argument("--lacks")
    parser.add_argument("--require", action="store_true")
    args = parser.parse_args()
    failed = False
    if args.has:
        missing = [m.decode() for m in MARKERS if m.decode() not in found(args.has)]
        if missing:
            print(f"{args.has}: a test-hook library without the driver's {', '.join(missing)}")
            failed = True
        else:
            print(f"{args.has}: all {len(MARKERS)} marks of the test driver")
    if args.lacks:
        if not os.path.exists(args.lacks):
            print(f"{args.lacks} is not built (./kes test builds it: the release preset's app target)")
            return 1 if args.require else (1 if failed else SKIP)
        present = found(args.lacks)
        if present:
            print(f"{args.lacks}: a library built with the hooks off carries the test driver: {', '.join(present)}")
            failed = True
        else:
            print(f"{args.lacks}: none of the test driver")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
