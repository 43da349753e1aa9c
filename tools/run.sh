#!/bin/sh
# SPDX-License-Identifier: MIT
# What `make run` runs once vorn is built: vorn in this terminal.
#
# With a sendfax of the user's own on PATH (one that is not Debian's
# hylafax-client, or any sendfax while FAXSERVER is set) vorn just runs and
# the fax goes wherever that sendfax sends it. Otherwise the embedded
# default is set up: Debian's hylafax-client and hylafax-server are
# installed (root), a fax queue is started on this machine (faxq, and hfaxd
# on 127.0.0.1 only; see tools/faxq.sh), vorn runs with FAXSERVER=localhost,
# the queue is shown with `faxstat -s` after vorn exits, and the daemons this
# started are stopped again. With no modem configured the job stays queued.
vorn=${1:?usage: run.sh path/to/vorn}
here=$(dirname "$0")

own_sendfax() {
    p=$(command -v sendfax 2>/dev/null) || return 1
    [ -n "${FAXSERVER:-}" ] && return 0
    real=$(readlink -f "$p" 2>/dev/null || echo "$p")
    ! dpkg -S "$real" 2>/dev/null | grep -q '^hylafax-client:'
}

if own_sendfax; then
    exec "$vorn"
fi

sh "$here/deps.sh" hylafax-client hylafax-server || exit 1
state=$(dirname "$vorn")/faxq-run
sh "$here/faxq.sh" start "$state" || exit 1
if [ ! -e "$state/ready" ]; then
    echo "run.sh: no fax queue could be started here; vorn needs a sendfax" >&2
    exit 1
fi
trap 'sh "$here/faxq.sh" stop "$state"' EXIT
trap 'exit 143' TERM
# An interrupt is vorn's to handle (it ends the form); the queue is still
# shown and stopped afterwards.
trap '' INT
FAXSERVER=localhost "$vorn"
status=$?
trap 'exit 130' INT
echo
FAXSERVER=localhost faxstat -s </dev/null
echo "(vorn exited with status $status; the fax queue started for this run is being stopped)"
exit $status
