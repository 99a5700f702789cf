#!/bin/bash
# Collection runs through the QZCom library of a build.
#
# A long collection run: 16 family-3 controllers behind one TCP port and 4 family-1 controllers
# on one serial line (a pseudo-terminal), each holding EVENTS punches whose card numbers name
# the controller; the collecting program is killed (SIGKILL) KILLS times while it works and
# started again; at the end every punch must be stored once, under its own controller. FAULT,
# when given, is a fault of the simulators (qzdevsim --fault), for example late or
# late-unordered.
#
#   bench/comm/collect-run.sh BUILD_DIR [EVENTS] [KILLS] [FAULT]
#
# Drain runs: every scenario of device_collect_run --scenarios (lines of simulated controllers
# with lost or late replies) with the build's library and with OTHER_LIBRARY (another build's
# QZCom.so, for example that of an earlier commit), one after the other; printed: each run's
# line and the ratio of the drain times, this build's to the other's.
#
#   bench/comm/collect-run.sh --drain BUILD_DIR OTHER_LIBRARY [SCENARIO ...]
set -u
if [ "${1:-}" = "--drain" ]; then
    build=${2:?build directory}
    other=${3:?the other QZCom.so}
    shift 3
    scenarios=("$@")
    [ ${#scenarios[@]} -gt 0 ] || mapfile -t scenarios < <("$build/bench/device_collect_run" --scenarios | cut -f1)
    for scenario in "${scenarios[@]}"; do
        "$build/bench/device_collect_run" --scenarios | grep "^$scenario"$'\t' | cut -f2
        theirs=$("$build/bench/device_collect_run" --drain "$scenario" "$other")
        echo "  other library: $theirs"
        ours=$("$build/bench/device_collect_run" --drain "$scenario" "$build/app/QZCom.so")
        echo "  this build:    $ours"
        seconds() { sed -n 's/^[^:]*: [a-z ]* in \([0-9.]*\) s;.*/\1/p' <<< "$1"; }
        awk -v a="$(seconds "$ours")" -v b="$(seconds "$theirs")" \
            'BEGIN { if (a > 0 && b > 0) printf "  drain time: %.2f x the other library'"'"'s\n", a / b }'
    done
    exit 0
fi
build=${1:?build directory}
events=${2:-150}
kills=${3:-3}
faults=()
[ -n "${4:-}" ] && faults=(--fault "$4")
work=$(mktemp -d)
trap 'kill $tcp_sim $pty_sim 2>/dev/null; [ -n "${collector:-}" ] && kill -9 $collector 2>/dev/null' EXIT
cp "$build/app/QZSource.db" "$work/run.db"
chmod 600 "$work/run.db"

# Records as the controllers report them: family 3 (door, time, 10-digit card, code, extra) and
# family 1 (time, 4-digit card, code); one second apart.
python3 - "$work" "$events" <<'PY'
import sys, datetime
work, events = sys.argv[1], int(sys.argv[2])
base = datetime.datetime(2026, 12, 13, 6, 0, 0)
for a in range(1, 17):
    with open(f"{work}/tcp{a}.txt", "w") as f:
        for n in range(events):
            t = base + datetime.timedelta(seconds=n)
            f.write("01" + t.strftime("%Y%m%d%H%M%S") + "%010d" % (a * 100000 + n) + "11" + "0\n")
for a in range(1, 5):
    with open(f"{work}/com{a}.txt", "w") as f:
        for n in range(events):
            t = base + datetime.timedelta(seconds=n)
            f.write(t.strftime("%Y%m%d%H%M%S") + "%04d" % (a * 1000 + n) + "11\n")
PY

args=()
for a in $(seq 1 16); do args+=(--device 3:$a --events-file $a:$work/tcp$a.txt); done
"$build/tools/qzdevsim" "${args[@]}" "${faults[@]}" --tcp-listen 0 > "$work/tcp.out" 2>&1 &
tcp_sim=$!
args=()
for a in $(seq 1 4); do args+=(--device 1:$a --events-file $a:$work/com$a.txt); done
"$build/tools/qzdevsim" "${args[@]}" "${faults[@]}" --pty > "$work/pty.out" 2>&1 &
pty_sim=$!
sleep 1
port=$(sed -n 's/^tcp //p' "$work/tcp.out")
pty=$(sed -n 's/^pty //p' "$work/pty.out")
[ -n "$port" ] && [ -n "$pty" ] || { echo "the simulators did not start"; cat "$work"/*.out; exit 1; }

sqlite3 "$work/run.db" <<SQL
INSERT INTO DevicePort (DevicePortNo, DevicePortTypeNo, DevicePortValue) VALUES (1, 3, '127.0.0.1:$port');
INSERT INTO DevicePort (DevicePortNo, DevicePortTypeNo, DevicePortValue) VALUES (2, 1, 'COM1:9600,n,8,1');
$(for a in $(seq 1 16); do echo "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceEnabled, DeviceID, DeviceTypeNo, DevicePortNo) VALUES ($a, 'T$a', 1, $a, 3, 1);"; done)
$(for a in $(seq 1 4); do echo "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceEnabled, DeviceID, DeviceTypeNo, DevicePortNo) VALUES ($((16 + a)), 'S$a', 1, $a, 1, 2);"; done)
SQL
printf '[System]\nCommunicationTimeout=300\nCommunicationRetryCount=3\nCommunicationDelay=0\n[SerialPorts]\nCOM1=%s\n' "$pty" > "$work/QZMain.ini"

expected=$((20 * events))
stored() { sqlite3 "$work/run.db" "SELECT COUNT(*) FROM IOData" 2>/dev/null || echo 0; }
start=$(date +%s)
for k in $(seq 1 "$kills"); do
    "$build/bench/device_collect_run" "$build/app/QZCom.so" "$work/run.db" "$work" > /dev/null 2>&1 &
    collector=$!
    sleep $((4 + RANDOM % 8))
    kill -9 $collector; wait $collector 2>/dev/null
    echo "killed after $(stored) rows"
done
"$build/bench/device_collect_run" "$build/app/QZCom.so" "$work/run.db" "$work" > /dev/null 2>&1 &
collector=$!
last=-1; still=0
while [ "$(stored)" -lt "$expected" ] && [ $still -lt 60 ]; do
    sleep 1
    now=$(stored); if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; last=$now; fi
done
sleep 3
kill $collector; wait $collector 2>/dev/null; collector=
echo "run of $(( $(date +%s) - start )) s, $expected punches sent"
sqlite3 "$work/run.db" <<SQL
SELECT 'rows stored', COUNT(*) FROM IOData;
SELECT 'distinct punches', COUNT(DISTINCT CAST(CardNo AS INTEGER)) FROM IOData;
SELECT 'stored more than once', COUNT(*) FROM (SELECT CardNo FROM IOData GROUP BY CardNo HAVING COUNT(*) > 1);
SELECT 'under another controller', COUNT(*) FROM IOData
 WHERE (DeviceNo <= 16 AND DeviceNo <> CAST(CardNo / 100000 AS INTEGER))
    OR (DeviceNo > 16 AND DeviceNo <> 16 + CAST(CardNo / 1000 AS INTEGER));
SELECT 'offline records', COUNT(*) FROM CommunicationError WHERE CommunicationErrorStatus = 1;
SQL
echo "work folder: $work"
