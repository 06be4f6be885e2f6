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
