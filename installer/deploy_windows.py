#!/usr/bin/env python3
"""Fills a folder that `cmake --install` made (kestrel.exe at the top, data/app.dll) with what the
Windows program loads from a Qt for mingw, as windeployqt does on Windows (there is no
windeployqt for a Linux host): the QML import folders the module uses, the Qt plug-ins, and every
DLL these need that Windows itself does not have, beside kestrel.exe.

  deploy_windows.py DEPLOY --qt QT_PREFIX --qml-root APP_QML_DIR --runtime DIR [--runtime DIR...]
                    [--objdump OBJDUMP] [--importscanner QMLIMPORTSCANNER]

The plug-ins, import folders and DLLs are those the program was seen to load under wine on a whole
road (KES_WINEDEBUG=+loaddll with the wine launcher of tests/e2e/window/window_road.py lists
them); anything else Qt ships stays out. Prints the folder's size.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

# Qt's plug-ins the program loads: the window system, TLS through Schannel, the icon set (SVG).
# (No icon engine: the icons are drawn as images, and the window's icon is the program's resource.)
PLUGINS = [
    "platforms/qwindows.dll",
    "tls/qschannelbackend.dll",
    "imageformats/qsvg.dll",
]
# Within an import folder, only what the engine reads when it imports: the qmldir, the plug-in and
# the QML files the plug-in does not carry itself. Type descriptions serve only the tools.
SKIP_SUFFIXES = (".qmltypes", ".debug", ".pdb", ".a", ".prl", ".cmake")


def dll_imports(objdump, path):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    return [line.split("DLL Name:", 1)[1].strip() for line in out.splitlines() if "DLL Name:" in line]


def qml_imports(scanner, qml_root, qt_qml):
    out = subprocess.run([scanner, "-rootPath", qml_root, "-importPath", qt_qml],
                         check=True, capture_output=True, text=True).stdout
    found = []
    for item in json.loads(out):
        path = item.get("path")
        if item.get("type") == "module" and path and os.path.realpath(path).startswith(os.path.realpath(qt_qml)):
            found.append(os.path.relpath(path, qt_qml))
    return sorted(set(found))


def copy_import(src, dst, needed):
    """One import folder without its sub-folders (each imported module is its own folder). Where
    the qmldir says "prefer :/…", the engine takes the module's QML files from its plug-in's
    resources, and those on disk are never read."""
    os.makedirs(dst, exist_ok=True)
    with open(os.path.join(src, "qmldir"), encoding="utf-8") as f:
        lines = [line.split() for line in f]
    from_resources = any(w[:1] == ["prefer"] and w[1].startswith(":/") for w in lines if len(w) > 1)
    optional = {f"{w[2]}.dll" for w in lines if len(w) > 2 and w[:2] == ["optional", "plugin"]}
    for name in os.listdir(src):
        full = os.path.join(src, name)
        if not os.path.isfile(full) or name.endswith(SKIP_SUFFIXES):
            continue
        if name in optional and not needed(full):
            continue
        if from_resources and name.endswith((".qml", ".js", ".mjs")):
            continue
        shutil.copy2(full, os.path.join(dst, name))


def folder_size(path):
    total = 0
    for root, _, files in os.walk(path):
        total += sum(os.path.getsize(os.path.join(root, f)) for f in files)
    return total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("deploy")
    ap.add_argument("--qt", required=True)
    ap.add_argument("--qml-root", required=True)
    ap.add_argument("--runtime", action="append", default=[])
    ap.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    ap.add_argument("--strip", default="x86_64-w64-mingw32-strip")
    ap.add_argument("--importscanner", default="/usr/lib/qt6/libexec/qmlimportscanner")
    args = ap.parse_args()
    deploy, qt = args.deploy, args.qt
    for need in ("kestrel.exe", os.path.join("data", "app.dll")):
        if not os.path.isfile(os.path.join(deploy, need)):
            sys.exit(f"deploy_windows: {need} is not in {deploy} (run cmake --install first)")

    # The copies of an earlier run go first: what is no longer needed must not linger.
    for name in os.listdir(deploy):
        full = os.path.join(deploy, name)
        if name in ("kestrel.exe", "data"):
            continue
        shutil.rmtree(full) if os.path.isdir(full) else os.remove(full)

    search = [os.path.join(qt, "bin")] + args.runtime

    def find(name):
        key = name.lower()
        return next((os.path.join(d, f) for d in search if os.path.isdir(d) for f in os.listdir(d)
                     if f.lower() == key), None)

    def closure(paths):
        """The DLLs these import from Qt or the compiler's runtime, all the way down (by name)."""
        seen, todo = set(), list(paths)
        while todo:
            for name in dll_imports(args.objdump, todo.pop()):
                src = find(name)
                if src and name.lower() not in seen:
                    seen.add(name.lower())
                    todo.append(src)
        return seen

    binaries = [os.path.join(deploy, "kestrel.exe"), os.path.join(deploy, "data", "app.dll")]
    program_libraries = closure(binaries)

    def optional_plugin_needed(path):
        # An optional plug-in is loaded only while its module's types are not registered: its
        # backing library (Qt6Quick.dll for QtQuick…) registers them when it loads. Where the
        # program loads that library itself, the plug-in is never loaded.
        return not closure([path]) <= program_libraries

    for rel in PLUGINS:
        dst = os.path.join(deploy, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(os.path.join(qt, "plugins", rel), dst)
        binaries.append(dst)
    qt_qml = os.path.join(qt, "qml")
    for rel in qml_imports(args.importscanner, args.qml_root, qt_qml):
        dst = os.path.join(deploy, "qml", rel)
        copy_import(os.path.join(qt_qml, rel), dst, optional_plugin_needed)
        binaries += [os.path.join(dst, f) for f in os.listdir(dst) if f.lower().endswith(".dll")]

    # Every DLL they import that is found in Qt's bin/ or the compiler's runtime goes beside
    # kestrel.exe; the rest are Windows' own.
    placed = closure(binaries)
    for name in placed:
        shutil.copy2(find(name), deploy)

    # What is shipped carries no debug information (the build tree keeps it): the program, the
    # library and the compiler's runtime come unstripped.
    for root, _, files in os.walk(deploy):
        for f in files:
            if f.lower().endswith((".exe", ".dll")):
                subprocess.run([args.strip, "--strip-unneeded", os.path.join(root, f)], check=True)

    print(f"deployed {deploy}: {folder_size(deploy) / 1e6:.1f} MB, {len(placed)} DLLs beside kestrel.exe")


if __name__ == "__main__":
    main()
