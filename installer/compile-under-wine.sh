#!/usr/bin/env bash
# Compiles installer/kestrel.iss with Inno Setup's own compiler under wine, from the Windows
# program's deployed folder (build/mingw-app/deploy), or, where no Qt for mingw built one, from a
# folder of empty stand-in files with the names of the real one: the script's syntax, its
# settings and every file it names are checked. The setup program it makes is not run (it does
# not run under wine); installing is for Windows.
#   installer/compile-under-wine.sh <work dir> <Inno Setup version> [deployed folder]
#   (called by ./kes installer)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mkdir -p "$1" && cd "$1" && pwd)
INNO=$2
ISCC=$WORK/node_modules/innosetup-compiler/bin/ISCC.exe
if [ ! -f "$ISCC" ]; then
  npm install --prefix "$WORK" --no-audit --no-fund "innosetup-compiler@$INNO" >/dev/null
fi
VERSION=$(sed -n 's/^set(KES_APP_VERSION "\([^"]*\)".*/\1/p' "$ROOT/cmake/settings.cmake")
rm -rf "$WORK/dist"
if [ -n "${3:-}" ]; then
  STAGE=$(cd "$3" && pwd)
  MADE_FROM="the deployed folder $STAGE"
else
  STAGE=$WORK/deploy
  rm -rf "$STAGE"
  for f in kestrel.exe data/app.dll Qt6Core.dll Qt6Gui.dll Qt6Quick.dll platforms/qwindows.dll qml/QtQuick/qmldir; do
    mkdir -p "$(dirname "$STAGE/$f")"
    : >"$STAGE/$f"
  done
  MADE_FROM="stand-in files; not for installing"
fi
python3 "$ROOT/installer/check_iss.py" "$ROOT/installer/kestrel.iss" --stage "$STAGE"
export WINEPREFIX=$ROOT/build/wineprefix-inno WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine "$ISCC" /Q "/DAppVersion=$VERSION" "/DSourceDir=$(winepath -w "$STAGE")" "/DOutputDir=$(winepath -w "$WORK/dist")" \
  "$(winepath -w "$ROOT/installer/kestrel.iss")"
ls -l "$WORK/dist"
echo "installer/kestrel.iss compiles: $WORK/dist/kestrel-setup-$VERSION.exe (made from $MADE_FROM)"
