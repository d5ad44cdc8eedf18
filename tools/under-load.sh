#!/usr/bin/env bash
# Runs a command while every core is kept busy by three spinning threads, to show that what the
# program and its tests do depends on the work they wait for and not on how busy the machine is:
# the same tests pass at rest and under this load, only slower.
#
# Usage: tools/under-load.sh [--per-core N] [COMMAND ARG...]
# Without a command it runs the application tests and the acceptance suite through tools/test.sh.
# The spinning threads are started and ended by this script, whatever way the command ends; the
# command's status is this script's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
per_core=3
if [ "${1:-}" = "--per-core" ]; then
  per_core="$2"
  shift 2
fi
if [ $# -eq 0 ]; then
  set -- "$root/tools/test.sh" -L 'app|acceptance'
fi

spinners=$((per_core * $(nproc)))
pids=()
stop() {
  if [ ${#pids[@]} -gt 0 ]; then kill "${pids[@]}" 2>/dev/null || true; fi
  wait 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$spinners"); do
  # A subshell of its own: a loop that never sleeps and holds no memory.
  bash -c 'while :; do :; done' &
  pids+=($!)
done
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "under-load: $spinners busy threads on $(nproc) cores; load average $(load)" >&2
started=$SECONDS
status=0
"$@" || status=$?
echo "under-load: the command ended with status $status after $((SECONDS - started)) s; load average $(load)" >&2
exit "$status"
