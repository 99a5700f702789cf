#!/usr/bin/env bash
# Installs what is missing, builds the suite with its tests and runs them headless. Servers
# that labelled tests need (MariaDB, PostgreSQL) are started on loopback with data in a
# temporary folder and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${BUILD_DIR:-$ROOT/build}
JOBS=$(nproc)
# Loopback ports of the test servers; set them apart to run two test runs on one machine at once.
MARIADB_PORT=${QZ_TEST_MARIADB_PORT:-53306}
PG_PORT=${QZ_TEST_PG_PORT:-55432}

t0=$SECONDS
bash tools/install-deps.sh
echo "test: packages ready in $((SECONDS - t0))s"

t0=$SECONDS
# The benchmarks print figures and take no part in a test run: a plain cmake build still builds
# them, a test run does not wait for them (QZ_BUILD_BENCH=ON builds them here too). Precompiled
# headers are on with QZ_PRECOMPILE_HEADERS=ON (see cmake/QZPrecompiled.cmake). The code is
# optimised as in the shipped build but carries no debug information, which makes up about a third
# of every compile (QZ_TEST_BUILD_TYPE=RelWithDebInfo brings it back).
BUILD_TYPE=${QZ_TEST_BUILD_TYPE:-Release}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DQZ_BUILD_TESTS=ON \
  -DQZ_BUILD_BENCH="${QZ_BUILD_BENCH:-OFF}" -DQZ_PRECOMPILE_HEADERS="${QZ_PRECOMPILE_HEADERS:-OFF}" >/dev/null
cmake --build "$BUILD" -j"$JOBS"
echo "test: build done in $((SECONDS - t0))s"

unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR; XDG_RUNTIME_DIR=$(mktemp -d /tmp/qz-xdg.XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
RUNDIR=$(mktemp -d /tmp/qz-db.XXXXXX)
SERVER_PIDS=()
cleanup() {
  local pid
  for pid in "${SERVER_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${SERVER_PIDS[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$RUNDIR" "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

label_count() {  # number of registered tests carrying label $1
  local n; n=$(ctest --test-dir "$BUILD" -N -L "^$1\$" | awk '/Total Tests:/{print $3}'); echo "${n:-0}"; }

if [ "$(label_count mariadb)" -gt 0 ]; then
  bash tools/install-deps.sh mariadb-server
  d=$RUNDIR/mariadb; mkdir -p "$d"
  mariadb-install-db --user=root --datadir="$d/data" --auth-root-authentication-method=normal \
    --skip-test-db >"$d/install.log" 2>&1
  cat >"$d/init.sql" <<'SQL'
CREATE DATABASE IF NOT EXISTS qztest CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS 'qztest'@'127.0.0.1' IDENTIFIED BY 'qztest';
GRANT ALL ON qztest.* TO 'qztest'@'127.0.0.1';
GRANT ALL ON `qzsetup\_%`.* TO 'qztest'@'127.0.0.1';
SQL
  setsid mariadbd --no-defaults --user=root --datadir="$d/data" --socket="$d/sock" \
    --pid-file="$d/pid" --port=$MARIADB_PORT --bind-address=127.0.0.1 --skip-name-resolve \
    --init-file="$d/init.sql" --log-error="$d/error.log" --innodb-buffer-pool-size=64M \
    </dev/null >/dev/null 2>&1 &
  SERVER_PIDS+=($!)
  for _ in $(seq 300); do
    mariadb --no-defaults -h127.0.0.1 -P$MARIADB_PORT -uqztest -pqztest -e 'select 1' qztest >/dev/null 2>&1 && break
    sleep 0.1
  done
  mariadb --no-defaults -h127.0.0.1 -P$MARIADB_PORT -uqztest -pqztest -e 'select 1' qztest >/dev/null \
    || { cat "$d/error.log"; exit 1; }
  export QZTEST_MYSQL_PORT=$MARIADB_PORT QZTEST_MYSQL_USER=qztest QZTEST_MYSQL_PASS=qztest QZTEST_MYSQL_DB=qztest
  echo "test: mariadb up (pid ${SERVER_PIDS[-1]})"
fi

if [ "$(label_count postgres)" -gt 0 ]; then
  bash tools/install-deps.sh postgresql
  pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  # The server refuses to run as root: as root it runs as the postgres account.
  AS=(); [ "$(id -u)" -eq 0 ] && AS=(runuser -u postgres --)
  d=$RUNDIR/pg; mkdir -p "$d"; chmod 700 "$d"; chmod 755 "$RUNDIR"
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$d"; fi
  "${AS[@]}" "$pgbin/initdb" -D "$d" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$RUNDIR/initdb.log" 2>&1 \
    || { cat "$RUNDIR/initdb.log"; exit 1; }
  "${AS[@]}" "$pgbin/pg_ctl" -D "$d" -l "$d/server.log" -w -t 60 \
    -o "-p $PG_PORT -k $d -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null \
    || { cat "$d/server.log"; exit 1; }
  SERVER_PIDS+=("$(head -1 "$d/postmaster.pid")")
  export QZTEST_PG_PORT=$PG_PORT QZTEST_PG_USER=postgres QZTEST_PG_DB=postgres
  echo "test: postgres up (pid ${SERVER_PIDS[-1]})"
fi

t0=$SECONDS
ctest --test-dir "$BUILD" --output-on-failure --no-tests=error -j"$JOBS" --timeout 300
echo "test: tests done in $((SECONDS - t0))s"
