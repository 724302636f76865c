#!/usr/bin/env bash
# Builds a fresh demo installation and starts the program on it in this terminal.
#   scripts/demo.sh BUILD_DIR DEMO_HOME [R]
# With "R" the program starts in the rebuild mode, which rebuilds every table and index.
set -eu
build=$1; home=$2; mode=${3:-}
rm -rf "$home"
"$build/mkinst" "$home" data/dictionary data/demo
cp "$build/rvmo" "$home/rvmo"
cp "$build/factexport" "$home/factexport"
cd "$home"
exec ./rvmo $mode
