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
ctest --test-dir build --output-on-failure -j"$(nproc)"
# Dates are wall clocks in every zone: the database tests (and the card
# editors' date pickers) again with the zone east and west of UTC.
for zone in Asia/Shanghai America/Los_Angeles; do
  echo "== database tests with TZ=$zone"
  TZ=$zone ctest --test-dir build --output-on-failure -j"$(nproc)" -R '^test_(db_|card_record)'
done
