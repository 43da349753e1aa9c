#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts and stops a fax queue on this machine for vorn's sendfax: Debian's
# hylafax-server scheduler (faxq) and its client protocol server (hfaxd),
# the latter listening on 127.0.0.1 only.
#
#   faxq.sh start STATE   start what is not already running; the process ids
#                         of what this started go into STATE/, and
#                         STATE/ready appears once the queue answers
#   faxq.sh stop STATE    stop, by those process ids, what start started
#
# A machine without the packages, or a user other than root, gets a message
# and status 0 from start, with no STATE/ready: the end-to-end tests then
# say they are skipped. Every wait is bounded.
set -u
cmd=${1:-}
state=${2:-}
spool=/var/spool/hylafax
port=4559

usage() { echo "usage: $0 start|stop STATE-DIRECTORY" >&2; exit 2; }
[ -n "$state" ] || usage

# The process is still the daemon we started (not a reused process id).
ours() {
    [ -r "$state/$1.pid" ] || return 1
    pid=$(cat "$state/$1.pid")
    [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "$1" ]
}

answers() {
    FAXSERVER=127.0.0.1 timeout 5 faxstat -s </dev/null 2>/dev/null | grep -q 'Running'
}

start() {
    mkdir -p "$state" || exit 1
    rm -f "$state/ready"
    for p in faxq hfaxd faxstat sendfax; do
        if ! command -v "$p" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$p" ]; then
            echo "faxq.sh: $p is not installed (Debian: hylafax-client hylafax-server); no fax queue"
            exit 0
        fi
    done
    if [ "$(id -u)" != 0 ]; then
        echo "faxq.sh: the fax queue needs root to run; no fax queue"
        exit 0
    fi
    PATH=$PATH:/usr/sbin
    # The daemons read their configuration under the spool, where Debian's
    # start-up script copies /etc/hylafax.
    cp -a -u /etc/hylafax/. "$spool/etc/" || exit 1

    if ! pgrep -x faxq >/dev/null 2>&1; then
        setsid faxq -D </dev/null >"$state/faxq.log" 2>&1 &
        echo $! >"$state/faxq.pid"
    fi
    if ! answers && ! pgrep -x hfaxd >/dev/null 2>&1; then
        # -l before -i, or hfaxd listens on every address.
        setsid hfaxd -d -l 127.0.0.1 -i $port </dev/null >"$state/hfaxd.log" 2>&1 &
        echo $! >"$state/hfaxd.pid"
    fi
    i=0
    while [ $i -lt 40 ]; do
        if answers; then
            : >"$state/ready"
            echo "faxq.sh: fax queue running on 127.0.0.1:$port"
            exit 0
        fi
        sleep 0.25
        i=$((i + 1))
    done
    echo "faxq.sh: the fax queue did not answer in time" >&2
    cat "$state"/*.log >&2 2>/dev/null
    stop
    exit 1
}

stop() {
    rm -f "$state/ready"
    for d in hfaxd faxq; do
        if ours "$d"; then
            kill "$pid" 2>/dev/null
            i=0
            while ours "$d" && [ $i -lt 40 ]; do
                sleep 0.25
                i=$((i + 1))
            done
            ours "$d" && kill -KILL "$pid" 2>/dev/null
        fi
        rm -f "$state/$d.pid"
    done
    return 0
}

case $cmd in
start) start ;;
stop) stop ;;
*) usage ;;
esac
