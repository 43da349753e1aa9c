#!/bin/sh
# SPDX-License-Identifier: MIT
# What `make run` runs once vorn is built: vorn in this terminal.
#
#   run.sh BUILD_DIR [--record FILE]...
#
# With a sendfax of the user's own on PATH (one that is not Debian's
# hylafax-client), or FAXSERVER set, vorn just runs and the fax goes where
# that sendfax or FAXSERVER points. Otherwise, as root, Debian's
# hylafax-client and hylafax-server are installed (tools/deps.sh: no system
# fax service is started or enabled by it) and a private fax queue is started
# in BUILD_DIR/faxqueue-run (tools/faxqueue.sh: faxq and hfaxd on a spool of
# its own, 127.0.0.1 only, no modem); vorn submits there through a sendfax
# that names that queue, the job is shown with faxstat afterwards and stays
# in the spool to be looked at, and the daemons are stopped. The next run
# starts from an empty queue. Without root (or without the packages) no
# private queue can be started: vorn then runs with the sendfax on PATH, if
# there is one, and says so.
build=${1:?usage: run.sh BUILD_DIR [--record FILE]...}
shift
# Passed on to deps.sh, which notes there what the system's fax services
# were before it installed hylafax-server.
records="$*"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd) || exit 1
vorn=$build/vorn
qdir=$build/faxqueue-run

debian_sendfax() { # path
    real=$(readlink -f "$1" 2>/dev/null || echo "$1")
    dpkg -S "$real" 2>/dev/null | grep -q '^hylafax-client:'
}

sendfax=$(command -v sendfax 2>/dev/null)
if [ -n "${FAXSERVER:-}" ] && [ -n "$sendfax" ]; then
    echo "run.sh: FAXSERVER=$FAXSERVER: vorn submits there through $sendfax"
    exec "$vorn"
fi
if [ -n "$sendfax" ] && ! debian_sendfax "$sendfax"; then
    echo "run.sh: vorn submits through your own $sendfax"
    exec "$vorn"
fi

# Without a private queue: the sendfax on PATH, if any, sends where it is
# configured to (Debian's: the fax server on this machine).
no_queue() { # reason
    echo "run.sh: no private fax queue could be started: $1"
    sendfax=$(command -v sendfax 2>/dev/null)
    if [ -z "$sendfax" ]; then
        echo "run.sh: and there is no sendfax on PATH for vorn (Debian: apt-get install hylafax-client)" >&2
        exit 1
    fi
    echo "run.sh: vorn runs with $sendfax, which sends where it is configured to"
    # vorn clears the screen for its form, so the reason is said again once
    # it ends. The shell outlives an interrupt meant for vorn (a caught
    # signal is vorn's own again after the exec).
    trap : INT
    "$vorn"
    status=$?
    echo "run.sh: no private fax queue could be started: $1"
    exit $status
}

if [ "$(id -u)" != 0 ]; then
    no_queue "that needs root (faxq insists on it)"
fi
# shellcheck disable=SC2086
sh "$here/deps.sh" $records hylafax-client hylafax-server || no_queue "hylafax-client and hylafax-server could not be installed"
server=$(sh "$here/faxqueue.sh" start "$qdir") || no_queue "see the message above"
# The sendfax just installed, when there was none before.
sendfax=$(command -v sendfax 2>/dev/null)
[ -n "$sendfax" ] || { sh "$here/faxqueue.sh" stop "$qdir"; no_queue "no sendfax after the install"; }

# vorn keeps the user's HOME (~/.faxrc); only its sendfax is pointed at the
# private queue, by a sendfax first on PATH that names the server.
mkdir -p "$qdir/bin"
cat >"$qdir/bin/sendfax" <<EOF
#!/bin/sh
exec '$sendfax' -h '$server' "\$@"
EOF
chmod 755 "$qdir/bin/sendfax"

stop() { sh "$here/faxqueue.sh" stop "$qdir"; }
trap stop EXIT
trap 'exit 143' TERM HUP
# An interrupt is vorn's to handle (it ends the form); the queue is still
# shown and stopped afterwards.
trap '' INT
echo "run.sh: private fax queue on $server (spool $qdir/spool); nothing is dialled"
PATH=$qdir/bin:$PATH "$vorn"
status=$?
trap 'exit 130' INT
echo
HOME=$qdir/home faxstat -s </dev/null
stop
trap - EXIT
jobs=
for j in "$qdir"/spool/sendq/q[0-9]*; do
    [ -e "$j" ] && jobs="$jobs
  $j"
done
if [ -n "$jobs" ]; then
    echo "Kept until the next make run: the job file$jobs"
    echo "and its documents in $qdir/spool/docq."
fi
echo "(vorn exited with status $status; the private fax queue is stopped)"
exit $status
