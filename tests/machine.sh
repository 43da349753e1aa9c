#!/bin/sh
# SPDX-License-Identifier: MIT
# machine.sh record FILE | compare FILE - what the tests could touch on the
# machine, written down before them and compared after them: the site
# alias file, a listener on the default fax port 4559, the jobs and
# documents of the system spool, and vorn's temporary files in /tmp.
# Other programs may hold the port or /tmp entries for a while
# (another tree's tests, say): compare waits (bounded) for what changed to
# come back, and reports what does not.
set -u

site=/usr/local/lib/fax/alias.fax
spool=/var/spool/hylafax

state() {
    if [ -e "$site" ]; then
        echo "site alias file: $(cksum <"$site" 2>/dev/null | cut -d' ' -f1,2) $(stat -c '%Y %a %u' "$site")"
    else
        echo "site alias file: absent"
    fi
    [ -d "${site%/*}" ] && echo "site alias directory: present" || echo "site alias directory: absent"
    n=$(cat /proc/net/tcp /proc/net/tcp6 2>/dev/null |
        awk '{ n = split($2, a, ":"); if (a[n] == "11CF" && $4 == "0A") c++ } END { print c + 0 }')
    echo "listeners on port 4559: $n"
    for d in sendq doneq docq; do
        [ -d "$spool/$d" ] && echo "system spool $d: $(ls -A "$spool/$d" 2>/dev/null | wc -l) files"
    done
    return 0
}

# vorn's temporary files in /tmp (the name it makes where TMPDIR is unset
# or refused). The tests' own work directories are left out: other trees'
# test runs on the machine make (and, when killed, leave) the same names,
# so they cannot be told apart here.
tmp_entries() {
    ls -A /tmp 2>/dev/null | grep -E '^vorn[A-Za-z0-9]{6}$' | sort
}

nap() { sleep 0.2 2>/dev/null || sleep 1; }

case ${1:-} in
record)
    [ -n "${2:-}" ] || exit 2
    { state; tmp_entries | sed 's/^/tmp: /'; } >"$2" ;;
compare)
    [ -n "${2:-}" ] && [ -r "$2" ] || { echo "machine.sh: no record ${2:-} (run with the fixture)"; exit 1; }
    grep -v '^tmp: ' "$2" >"$2.state"
    sed -n 's/^tmp: //p' "$2" >"$2.tmp"
    # Entries made since the record, as they are now: each must go.
    tmp_entries | comm -13 "$2.tmp" - >"$2.new"
    i=0
    while :; do
        state >"$2.now"
        left=
        while read -r e; do
            [ -e "/tmp/$e" ] && left="$left /tmp/$e"
        done <"$2.new"
        if cmp -s "$2.state" "$2.now" && [ -z "$left" ]; then
            rm -f "$2.state" "$2.now" "$2.tmp" "$2.new"
            exit 0
        fi
        [ $i -lt 300 ] || break
        nap
        i=$((i + 1))
    done
    echo "the tests left the machine changed:"
    diff "$2.state" "$2.now" | sed -n 's/^< /  before: /p; s/^> /  after:  /p'
    [ -z "$left" ] || echo "  left in /tmp:$left"
    exit 1 ;;
*)
    echo "usage: machine.sh record FILE | compare FILE" >&2
    exit 2 ;;
esac
