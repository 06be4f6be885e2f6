#!/usr/bin/env bash
# Starts the program in run/ with the local database: the template NVSource.mdb
# is refreshed from the build and DELKDB.mdb is made from it the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p run
cp -f build/NVSource.mdb run/NVSource.mdb
[ -f run/DELKDB.mdb ] || cp build/NVSource.mdb run/DELKDB.mdb
cd run
exec ../build/delk "$@"
