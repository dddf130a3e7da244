#!/usr/bin/env bash
# qmllint over the QML module's files, as the tooling sees the module: every warning it gives
# (unqualified names, unknown types and properties, bad assignments, failing imports) fails.
# usage: qml_lint.sh QMLLINT MODULE_PARENT_DIR QT_QML_DIR RESOURCE FILE...
# KES_QML_IMPORTS: more import directories, searched first.
set -uo pipefail
qmllint=$1 modules=$2 qtqml=$3 resource=$4
shift 4
# Qt's own QtQml and QtQml.Models modules describe the base types (QtObject, Connections,
# QAbstractItemModel); without their descriptions every use of them would read as unknown.
for m in QtQml QtQml/Models; do
  found=0
  for dir in ${KES_QML_IMPORTS:-} "$qtqml"; do
    [ -f "$dir/$m/qmldir" ] && found=1
  done
  if [ "$found" = 0 ]; then
    echo "skipped: no $qtqml/$m/qmldir (Debian: qml6-module-qtqml, qml6-module-qtqml-models)"
    exit 77
  fi
done
imports=()
for dir in ${KES_QML_IMPORTS:-}; do imports+=(-I "$dir"); done
out=$("$qmllint" --bare "${imports[@]}" -I "$modules" -I "$qtqml" --resource "$resource" "$@" 2>&1)
rc=$?
printf '%s\n' "$out"
if [ $rc -ne 0 ] || grep -q '^Warning' <<<"$out"; then
  echo "qmllint: $(grep -c '^Warning' <<<"$out") warnings (exit $rc)"
  exit 1
fi
echo "qmllint: $# files, no warnings"
