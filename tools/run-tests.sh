#!/usr/bin/env bash
# Builds and runs every test. A throw-away PostgreSQL server is started for the
# server-database tests and stopped again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
if [ -f .ci/postgres.sh ]; then
  # shellcheck source=/dev/null
  source .ci/postgres.sh
fi
# A test program whose skipped cases all else pass counts as passed in ctest's
# summary; list each skipped case (QtTest prints "SKIP   : ...") after the run.
report_skips() {
  local log=build/Testing/Temporary/LastTest.log
  if grep -q '^SKIP   :' "$log" 2>/dev/null; then
    echo "== skipped cases:"
    grep '^SKIP   :' "$log"
  fi
}
ctest --test-dir build --output-on-failure -j"$(nproc)"
report_skips
# Dates are wall clocks in every zone: the database tests (and the card
# editors' date pickers) again with the zone east and west of UTC.
for zone in Asia/Shanghai America/Los_Angeles; do
  echo "== database tests with TZ=$zone"
  TZ=$zone ctest --test-dir build --output-on-failure -j"$(nproc)" -R '^test_(db_|card_)'
  report_skips
done
