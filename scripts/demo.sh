#!/usr/bin/env bash
# Builds a fresh demo installation and starts the program on it in this terminal.
#   scripts/demo.sh BUILD_DIR DEMO_HOME [R]
# With "R" the program starts in the rebuild mode, which rebuilds every table and index.
# The import directory holds the April 2025 registers made by mkreg.
set -eu
build=$1; home=$2; mode=${3:-}
rm -rf "$home"
"$build/mkinst" "$home" data/dictionary data/demo
cp "$build/rvmo" "$home/rvmo"
cp "$build/factexport" "$home/factexport"
# A month of registers to receive: April 2025, polyclinic and paraclinic of MO 1, hospital of MO 2,
# ambulance of MO 3, each with its companion (the manifests of the faults beside them). The
# polyclinic and paraclinic files pass, a few per cent of their records over the volume or removed
# by an earlier control; the ambulance file carries a few foreign records and bad insurer codes.
"$build/mkreg" "$home" N 1 2504 --records 400 --seed 2504 --errors overvolume=6,removed=6 >/dev/null
"$build/mkreg" "$home" C 1 2504 --records 120 --seed 2504 --errors overvolume=2,removed=2 >/dev/null
"$build/mkreg" "$home" S 2 2504 --records 150 --seed 2504 --errors overvolume=3,removed=3 >/dev/null
"$build/mkreg" "$home" F 3 2504 --records 150 --seed 2504 --errors foreign=2,insurer=2 >/dev/null
cd "$home"
exec ./rvmo $mode
