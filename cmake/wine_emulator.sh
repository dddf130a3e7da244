#!/bin/sh
# The cross build's emulator: runs a Windows program under wine with its output through a file,
# then passes that on. A wine process that outlives the program (the wineserver it started, the
# console host of a child it killed) keeps every descriptor it was given; given ctest's pipe,
# ctest would wait for it until the test's time limit and call the test timed out.
out=$(mktemp "${TMPDIR:-/tmp}/kes-wine.XXXXXX") || exit 125
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
