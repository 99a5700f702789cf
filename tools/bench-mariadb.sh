#!/usr/bin/env bash
# Starts a MariaDB server for the benchmarks on loopback, with data in a temporary folder and a
# buffer pool that holds a 10,000-holder site (the test servers get 64 MB, which a large site
# overflows, so its runs would measure the disk). Source it to get the QZTEST_MYSQL_* variables
# that analysis_bench --mariadb reads:
#
#   source tools/bench-mariadb.sh [PORT] [BUFFER_POOL]     (defaults 53307 and 2G)
#
# The server runs until `kill $(cat "$QZBENCH_MYSQL_DIR/pid")`.
PORT=${1:-53307}
POOL=${2:-2G}
QZBENCH_MYSQL_DIR=/tmp/qz-bench-mariadb-$PORT
if ! mariadb --no-defaults -h127.0.0.1 -P"$PORT" -uqztest -pqztest -e 'select 1' qztest >/dev/null 2>&1; then
  rm -rf "$QZBENCH_MYSQL_DIR"; mkdir -p "$QZBENCH_MYSQL_DIR"
  mariadb-install-db --user=root --datadir="$QZBENCH_MYSQL_DIR/data" --auth-root-authentication-method=normal \
    --skip-test-db >"$QZBENCH_MYSQL_DIR/install.log" 2>&1
  cat >"$QZBENCH_MYSQL_DIR/init.sql" <<'SQL'
CREATE DATABASE IF NOT EXISTS qztest CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS 'qztest'@'127.0.0.1' IDENTIFIED BY 'qztest';
GRANT ALL ON qztest.* TO 'qztest'@'127.0.0.1';
SQL
  setsid mariadbd --no-defaults --user=root --datadir="$QZBENCH_MYSQL_DIR/data" --socket="$QZBENCH_MYSQL_DIR/sock" \
    --pid-file="$QZBENCH_MYSQL_DIR/pid" --port="$PORT" --bind-address=127.0.0.1 --skip-name-resolve \
    --init-file="$QZBENCH_MYSQL_DIR/init.sql" --log-error="$QZBENCH_MYSQL_DIR/error.log" \
    --innodb-buffer-pool-size="$POOL" </dev/null >/dev/null 2>&1 &
  for _ in $(seq 300); do
    mariadb --no-defaults -h127.0.0.1 -P"$PORT" -uqztest -pqztest -e 'select 1' qztest >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
export QZTEST_MYSQL_PORT=$PORT QZTEST_MYSQL_USER=qztest QZTEST_MYSQL_PASS=qztest QZTEST_MYSQL_DB=qztest
export QZBENCH_MYSQL_DIR
echo "benchmark mariadb on 127.0.0.1:$PORT, buffer pool $POOL"
