#!/usr/bin/env bash
# Starts the devservice and drives the client against it until the window exists.
set -euo pipefail
BUILD=$1; shift
echo "kes run: the devservice and kesctl are not built yet"
