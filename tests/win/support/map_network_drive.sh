#!/usr/bin/env bash
# Maps the drive <letter> of the tests' Wine prefix to <folder> as a network drive, as a share
# mapped to a letter is on Windows: GetDriveTypeW then reports DRIVE_REMOTE for it. Wine's mount
# manager reads the drive types only as it starts, so the prefix's server is let end after the key
# is written; ctest runs this as a fixture, before the tests that need the drive and with no Wine
# program of the prefix running.
#   map_network_drive.sh <letter> <folder>
set -euo pipefail
letter=${1,,}
folder=$2
root=$(cd "$(dirname "$0")/../../.." && pwd)
. "$root/scripts/wine-env.sh"
spisator_adopt_orphans "$@"
# The prefix the tests run in, or the one their prefixes are copied from.
spisator_wine_fixture_prefix "$root/build/wineprefix"
mkdir -p "$folder"
ln -sfn "$folder" "$WINEPREFIX/dosdevices/$letter:"
spisator_wine_drive_type "$letter" network
