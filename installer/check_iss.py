#!/usr/bin/env python3
"""Checks installer/kestrel.iss where Inno Setup itself cannot run: the settings the client relies
on (Program Files, unins000.exe beside kestrel.exe, closing a running client) and that every file
it names is in the deployed folder.

  check_iss.py kestrel.iss --stage DIR        against a deployed folder
  check_iss.py kestrel.iss --names A B ...    against a folder made of these relative paths
"""
import argparse
import fnmatch
import os
import re
import sys
import tempfile


def sections(text):
    current, out = None, {}
    for raw in text.splitlines():
        line = raw.strip()
        if not line or line.startswith(";") or line.startswith("#") or line.startswith("//"):
            continue
        m = re.fullmatch(r"\[(\w+)\]", line)
        if m:
            current = m.group(1).lower()
            out.setdefault(current, [])
        elif current:
            out[current].append(line)
    return out


def entry(line):
    """'Source: "x"; DestDir: "{app}"; Flags: a b' -> {'source': 'x', ...}"""
    fields = {}
    for part in re.findall(r'(\w+):\s*("(?:[^"]|"")*"|[^;]*)', line):
        key, value = part
        value = value.strip()
        if value.startswith('"'):
            value = value[1:-1].replace('""', '"')
        fields[key.lower()] = value
    return fields


def check(iss_path, stage):
    problems = []
    text = open(iss_path, encoding="utf-8-sig").read()
    s = sections(text)
    setup = {}
    for line in s.get("setup", []):
        k, _, v = line.partition("=")
        setup[k.strip().lower()] = v.strip()

    def want(key, ok, why):
        if not ok(setup.get(key, "")):
            problems.append(f"[Setup] {key}={setup.get(key, '')!r}: {why}")

    want("defaultdirname", lambda v: v.lower().startswith(("{autopf}", "{commonpf}")), "must install to Program Files")
    want("privilegesrequired", lambda v: v.lower() == "admin", "Program Files needs administrator rights")
    want("uninstallable", lambda v: v.lower() in ("", "yes", "true", "1"), "unins000.exe must be left beside kestrel.exe")
    want("closeapplications", lambda v: v.lower() in ("yes", "force"), "a running client must be closed first")
    icon = setup.get("setupiconfile", "")
    if icon and not os.path.isfile(os.path.join(os.path.dirname(iss_path), icon.replace("\\", os.sep))):
        problems.append(f"[Setup] SetupIconFile {icon}: no such file")

    installed = set()
    for line in s.get("files", []):
        e = entry(line)
        src = e.get("source", "")
        if "{#SourceDir}" not in src:
            problems.append(f"[Files] {src}: not from the deployed folder")
            continue
        rel = src.split("{#SourceDir}", 1)[1].lstrip("\\").replace("\\", "/")
        dest = e.get("destdir", "")
        flags = e.get("flags", "").split()
        if any(c in rel for c in "*?"):
            folder, pattern = os.path.split(rel)
            matched = []
            for root, _, files in os.walk(os.path.join(stage, folder)):
                if root != os.path.join(stage, folder) and "recursesubdirs" not in flags:
                    continue
                matched += [f for f in files if fnmatch.fnmatch(f, pattern)]
            if not matched and "skipifsourcedoesntexist" not in flags:
                problems.append(f"[Files] {src}: matches nothing in {stage}")
        elif not os.path.isfile(os.path.join(stage, rel)):
            problems.append(f"[Files] {src}: missing from {stage}")
        else:
            installed.add((dest.rstrip("\\") + "\\" + os.path.basename(rel)).lower())
    if "{app}\\kestrel.exe" not in installed:
        problems.append("[Files] kestrel.exe must go to {app} itself, beside unins000.exe")

    for name in ("icons", "run"):
        for line in s.get(name, []):
            target = entry(line).get("filename", "")
            if target.lower().startswith("{app}\\") and target.lower() not in installed:
                problems.append(f"[{name.capitalize()}] {target}: not installed by [Files]")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("iss")
    group = ap.add_mutually_exclusive_group(required=True)
    group.add_argument("--stage")
    group.add_argument("--names", nargs="+")
    args = ap.parse_args()
    if args.stage:
        problems = check(args.iss, args.stage)
    else:
        with tempfile.TemporaryDirectory() as stage:
            for rel in args.names:
                path = os.path.join(stage, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                open(path, "w").close()
            problems = check(args.iss, stage)
    for p in problems:
        print(f"{args.iss}: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
