# Starts a throw-away PostgreSQL server for the server-database tests. Sourced
# (not run) by the test scripts: it exports where the server is and stops it
# when the sourcing shell exits. Installs nothing: the postgresql package must
# be there already.
#
# Exports:
#   DELK_PG_HOST      127.0.0.1 (the server listens there only)
#   DELK_PG_PORT      a free TCP port
#   DELK_PG_SOCKET    the folder of the server's Unix socket
#   DELK_PG_USER      a login role with a password, allowed to create databases
#   DELK_PG_PASSWORD  its password (random for this run)
#   DELK_PG_DATABASE  a database owned by that role
# The user running the tests also gets a role of its own name, so that a login
# over the Unix socket without a password (peer authentication) works.
# DELK_PG_SERVER_OPTIONS, when set, adds server options, e.g. an autovacuum
# that wakes every second to check that no test meets a server worker:
#   DELK_PG_SERVER_OPTIONS="-c autovacuum_naptime=1 -c autovacuum_vacuum_threshold=10 -c autovacuum_analyze_threshold=10"

delk_pg_setup() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    if [ -n "${CI:-}" ]; then
      echo "postgres.sh: PostgreSQL is not installed; CI needs the server tests" >&2
      return 1
    fi
    echo "postgres.sh: PostgreSQL is not installed; server tests will be skipped" >&2
    return 0
  fi

  # The server refuses to run as root: as root, run it as the postgres user.
  local owner runas=()
  owner=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    id -u "$owner" >/dev/null 2>&1 || useradd --system --no-create-home "$owner"
    runas=(runuser -u "$owner" --)
  fi

  DELK_PG_DIR=$(mktemp -d /tmp/delk-pg.XXXXXX)
  chmod 755 "$DELK_PG_DIR"
  mkdir -p "$DELK_PG_DIR/socket"
  chown -R "$owner" "$DELK_PG_DIR"

  "${runas[@]}" "$bin/initdb" -D "$DELK_PG_DIR/data" -U "$owner" --auth-local=peer \
    --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$DELK_PG_DIR/initdb.log" 2>&1 || {
    cat "$DELK_PG_DIR/initdb.log" >&2
    return 1
  }

  # A free port: try random ones until the server starts on one.
  local port started=0 tries
  for tries in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    [ -n "$(ss -Htln "sport = :$port" 2>/dev/null)" ] && continue
    if "${runas[@]}" "$bin/pg_ctl" -D "$DELK_PG_DIR/data" -l "$DELK_PG_DIR/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $DELK_PG_DIR/socket -c fsync=off ${DELK_PG_SERVER_OPTIONS:-}" start >/dev/null; then
      started=1
      break
    fi
  done
  if [ "$started" -ne 1 ]; then
    echo "postgres.sh: the server did not start" >&2
    cat "$DELK_PG_DIR/server.log" >&2 || true
    return 1
  fi

  DELK_PG_BIN=$bin
  DELK_PG_OWNER=$owner
  DELK_PG_HOST=127.0.0.1
  DELK_PG_PORT=$port
  DELK_PG_SOCKET=$DELK_PG_DIR/socket
  DELK_PG_USER=delk_test
  DELK_PG_PASSWORD=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  DELK_PG_DATABASE=delk_test

  local me
  me=$(id -un)
  {
    echo "CREATE ROLE $DELK_PG_USER LOGIN CREATEDB PASSWORD '$DELK_PG_PASSWORD';"
    echo "CREATE DATABASE $DELK_PG_DATABASE OWNER $DELK_PG_USER;"
    if [ "$me" != "$owner" ]; then echo "CREATE ROLE \"$me\" LOGIN CREATEDB;"; fi
  } | "${runas[@]}" psql -q -v ON_ERROR_STOP=1 -h "$DELK_PG_SOCKET" -p "$port" -U "$owner" -d postgres >/dev/null

  export DELK_PG_HOST DELK_PG_PORT DELK_PG_SOCKET DELK_PG_USER DELK_PG_PASSWORD DELK_PG_DATABASE
  echo "postgres.sh: server on $DELK_PG_HOST:$DELK_PG_PORT (socket $DELK_PG_SOCKET)"
}

delk_pg_stop() {
  [ -n "${DELK_PG_DIR:-}" ] || return 0
  if [ -f "$DELK_PG_DIR/data/postmaster.pid" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      runuser -u "$DELK_PG_OWNER" -- "$DELK_PG_BIN/pg_ctl" -D "$DELK_PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    else
      "$DELK_PG_BIN/pg_ctl" -D "$DELK_PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    fi
  fi
  rm -rf "$DELK_PG_DIR"
  DELK_PG_DIR=
}

delk_pg_setup
trap delk_pg_stop EXIT
