#!/bin/sh
# SPDX-License-Identifier: MIT
# A fax queue of vorn's own, for the tests and `make run`: Debian's faxq and
# hfaxd on a spool under DIR, hfaxd on 127.0.0.1 and a free port. It never
# touches the system spool or a queue that was already running, and it
# cannot dial: no modem is configured, every modem group matches no modem,
# and the send commands are /bin/false.
#
#   faxqueue.sh start DIR [PORT]  stop what a previous run left in DIR, make
#                                 DIR/spool an empty spool, start the daemons
#                                 and wait (bounded) until the queue answers;
#                                 prints 127.0.0.1:PORT. Without PORT a free
#                                 one is picked, and picked again when another
#                                 process takes it first.
#   faxqueue.sh stop DIR          stop the daemons by the process ids kept in
#                                 DIR/state; the spool is left to look at
#   faxqueue.sh server DIR        127.0.0.1:PORT of the running queue
#   faxqueue.sh remove DIR        stop, and remove DIR and its spool
#   faxqueue.sh sweep PARENT      stop and remove every queue PARENT/* whose
#                                 owner (FAXQUEUE_OWNER at start) has ended
#
# DIR/spool    the spool: jobs in sendq/q<N>, documents in docq; where the
#              fax user cannot reach DIR, a link to a spool under /var/tmp
# DIR/home     a client HOME: its .hylarc pins the server, so sendfax, faxstat
#              and faxrm run with HOME=DIR/home reach this queue and no other
#              (Debian's hyla.conf names a Host, and a configured Host wins
#              over FAXSERVER; this one's Host and Port win over hyla.conf)
# DIR/state    process ids, port, the daemons' own output, and hfaxd's
#              clock (faxqueue-clock.c beside this script, built at start)
# DIR/owner    who started it: the process id and its start time
#
# Needs root: faxq insists on real uid root, hfaxd chroots into the spool;
# both then run as the fax user (uucp), who must be able to reach DIR. The
# daemons log to syslog only. Exit status 0 on success; 1 with a message on
# standard error otherwise; 3 when the queue cannot run on this machine at
# all (not root, packages missing), so callers can tell "cannot" from "broken".
set -u
faxuser=${FAXQUEUE_USER:-uucp}
marker=made-by-vorn-faxqueue

die() { echo "faxqueue: $*" >&2; exit 1; }
cannot() { echo "faxqueue: $*" >&2; exit 3; }
usage() { echo "usage: faxqueue.sh start DIR [PORT] | stop DIR | server DIR | remove DIR | sweep PARENT" >&2; exit 2; }
# A tenth of a second where sleep takes fractions (it does on Debian). The
# waits are for conditions; their bounds (up to a minute) only end a wait
# that would never end, and hold on a loaded machine.
nap() { sleep 0.1 2>/dev/null || sleep 1; }

# Whether pid $2 is alive (not a zombie), is called $1, and serves our spool:
# a process id alone may have been reused since it was written down.
ours() { # name pid
    [ -n "$2" ] && [ -r "/proc/$2/stat" ] || return 1
    [ "$(cat "/proc/$2/comm" 2>/dev/null)" = "$1" ] || return 1
    st=$(sed 's/^.*) //' "/proc/$2/stat" 2>/dev/null | cut -d' ' -f1)
    [ "$st" != Z ] && [ "$st" != X ] || return 1
    tr '\0' '\n' 2>/dev/null <"/proc/$2/cmdline" | grep -qxF "$spool"
}
pid_of() { cat "$state/$1.pid" 2>/dev/null; }
# Just started ($! a moment ago, so no other process can have its id yet):
# alive, though maybe not yet exec'd into the daemon.
starting() { # name pid
    [ -n "$2" ] && [ -r "/proc/$2/stat" ] || return 1
    st=$(sed 's/^.*) //' "/proc/$2/stat" 2>/dev/null | cut -d' ' -f1)
    [ "$st" != Z ] && [ "$st" != X ]
}
running() { ours faxq "$(pid_of faxq)" && ours hfaxd "$(pid_of hfaxd)"; }

# Socket inodes listening on TCP port $1, any address, IPv4 or IPv6.
listeners() {
    hex=$(printf '%04X' "$1")
    cat /proc/net/tcp /proc/net/tcp6 2>/dev/null |
        awk -v p="$hex" '{ n = split($2, a, ":"); if (a[n] == p && $4 == "0A") print $10 }'
}
# Any socket on TCP port $1 as its local port: a connection's port cannot be
# bound either.
in_use() {
    hex=$(printf '%04X' "$1")
    cat /proc/net/tcp /proc/net/tcp6 2>/dev/null |
        awk -v p="$hex" '{ n = split($2, a, ":"); if (a[n] == p) f = 1 } END { exit !f }'
}
holds_port() { # pid port
    for i in $(listeners "$2"); do
        ls -l "/proc/$1/fd" 2>/dev/null | grep -qF "socket:[$i]" && return 0
    done
    return 1
}
# hfaxd that could not bind its port (another process holds it, listening
# or not) closes the socket and sleeps in select on no descriptor at all
# until it tries again; once bound it selects on the listener. So a hfaxd
# asleep in select with no descriptor to watch, holding no listener on the
# port, has been refused the port. (Looked at twice: the look at its
# system call and the one at its descriptors are not taken at one instant.)
refused_port() { # pid port
    for look in 1 2; do
        read -r nr nfds rest 2>/dev/null <"/proc/$1/syscall" || return 1
        [ "$nfds" = 0x0 ] || return 1
        case $(cat "/proc/$1/wchan" 2>/dev/null) in *select* | *poll*) ;; *) return 1 ;; esac
        ! holds_port "$1" "$2" || return 1
    done
    return 0
}
# faxstat exits 0 even when it cannot connect: read what it says.
answers() {
    HOME=$home timeout 5 faxstat -h "127.0.0.1:$1" -s </dev/null 2>/dev/null | grep -q ': Running'
}

resolve() { # DIR
    [ -n "$1" ] || usage
    dir=$(cd "$1" 2>/dev/null && pwd -P) || die "no directory $1"
    # The spool's real path is what the daemons were given.
    spool=$(cd "$dir/spool" 2>/dev/null && pwd -P) || spool=$dir/spool
    home=$dir/home
    state=$dir/state
}

# Where the spool goes when the fax user cannot reach DIR (a build tree in
# root's home, mode 700, is the usual case): a directory of its own under
# /var/tmp, and DIR/spool a link to it.
outside=/var/tmp/vorn-faxqueue
reachable() { # path
    setpriv --reuid="$faxuser" --regid="$faxuser" --clear-groups test -x "$1" 2>/dev/null
}
outside_spool() {
    target=$outside/$(printf '%s' "$dir" | cksum | cut -d' ' -f1)
    # The directory of spools goes when it is empty, so it is made with the
    # spool in one step; /var/tmp being everyone's, it must be root's own
    # directory, not a link.
    mkdir -p "$target" 2>/dev/null
    [ -d "$outside" ] && [ ! -L "$outside" ] && [ "$(stat -c %u "$outside" 2>/dev/null)" = 0 ] ||
        die "$outside is not a directory of root's own"
    chmod 755 "$outside" "$target"
    reachable "$target" || cannot "the fax user $faxuser can reach neither $dir nor $outside; no private queue"
    echo "$target"
}

# Removes the spool (through the link, when it is one) if this script made it.
remove_spool() {
    if [ -e "$spool" ]; then
        [ -f "$spool/etc/$marker" ] || [ -z "$(ls -A "$spool")" ] ||
            die "$spool exists and is not a spool of this script's; remove it yourself"
        rm -rf "$spool" || die "cannot remove the old spool $spool"
    fi
    if [ -L "$dir/spool" ]; then
        rm -f "$dir/spool"
        rmdir "$outside" 2>/dev/null
    fi
    spool=$dir/spool
    return 0
}

stop_pid() { # name pid
    ours "$1" "$2" || return 0
    kill "$2" 2>/dev/null
    i=0
    while ours "$1" "$2" && [ $i -lt 300 ]; do nap; i=$((i + 1)); done
    ours "$1" "$2" && kill -KILL "$2" 2>/dev/null
    i=0
    while ours "$1" "$2" && [ $i -lt 300 ]; do nap; i=$((i + 1)); done
    return 0
}

# The child processes of $1, from /proc alone (no ps needed).
children() {
    if [ -r "/proc/$1/task/$1/children" ]; then
        cat "/proc/$1/task/$1/children"
        return 0
    fi
    for st in /proc/[0-9]*/stat; do
        [ "$(sed 's/^.*) //' "$st" 2>/dev/null | cut -d' ' -f2)" = "$1" ] || continue
        c=${st#/proc/}
        echo "${c%/stat}"
    done
}

stop_hfaxd() {
    hf=$(pid_of hfaxd)
    # hfaxd serves each client in a child process: those go first.
    if ours hfaxd "$hf"; then
        for k in $(children "$hf"); do
            stop_pid hfaxd "$k"
        done
    fi
    stop_pid hfaxd "$hf"
    rm -f "$state/hfaxd.pid"
}

stop() {
    [ -d "$state" ] || return 0
    stop_hfaxd
    stop_pid faxq "$(pid_of faxq)"
    rm -f "$state/faxq.pid" "$state/port"
}

make_spool() {
    # Only a spool this script made is ever removed.
    remove_spool
    if ! reachable "$dir"; then
        spool=$(outside_spool) || exit $?
        mkdir -p "$spool" && ln -s "$spool" "$dir/spool" || exit 1
    fi
    mkdir -p "$spool" || exit 1
    for d in archive client dev docq doneq etc info log pollq recvq sendq status tmp; do
        mkdir "$spool/$d" || exit 1
    done
    : >"$spool/etc/$marker"
    # faxq only checks that this file exists.
    echo "SPOOL='$spool'" >"$spool/etc/setup.cache"
    cat >"$spool/etc/config" <<'EOF'
# A queue that can never dial: no modem group matches a modem, and every
# command that would send anything fails at once.
ModemGroup:     "any:^$"
SendFaxCmd:     /bin/false
SendPageCmd:    /bin/false
SendUUCPCmd:    /bin/false
NotifyCmd:      /bin/true
LogFacility:    daemon
ServerTracing:  1
EOF
    # Clients on this machine only. hfaxd refuses this file unless it is
    # mode 600 and the fax user's.
    printf '127.0.0.1\nlocalhost\n' >"$spool/etc/hosts.hfaxd"
    chmod 600 "$spool/etc/hosts.hfaxd"
    chmod 644 "$spool/etc/config" "$spool/etc/setup.cache" "$spool/etc/$marker"
    chmod 755 "$spool" "$spool"/*
    chown "$faxuser:$faxuser" "$spool" "$spool/etc/hosts.hfaxd"
    for d in archive client dev docq doneq info log pollq recvq sendq status tmp; do
        chown "$faxuser:$faxuser" "$spool/$d"
    done
}

write_home() { # port
    mkdir -p "$home" || exit 1
    printf 'Host: 127.0.0.1\nPort: %s\n' "$1" >"$home/.hylarc"
}

# Candidate ports: below the range the kernel picks connections' own ports
# from, beginning at a place that depends on our process id, so that
# parallel starts rarely try the same port first. A port that is taken
# anyway is found out after hfaxd's start, and the next one is tried.
port_range() {
    low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null)
    case $low in '' | *[!0-9]*) low=32768 ;; esac
    first=20000
    [ "$low" -gt $((first + 1000)) ] || first=10000
    last=$((low - 1))
    [ "$last" -le 32767 ] || last=32767
}
next_port() { # previous-or-empty
    port_range
    p=${1:-$((first + ($$ * 7919) % (last - first)))}
    n=0
    while :; do
        p=$((p + 1))
        [ $p -le $last ] || p=$first
        in_use "$p" || { echo "$p"; return 0; }
        n=$((n + 1))
        [ $n -lt 500 ] || return 1
    done
}

# hfaxd reads time() to note when it wrote a job file, and reloads a job
# whose file is newer than that note; time() can run a tick behind the file
# stamps, losing what a client had set on a job made just after a second
# began. hfaxd gets a time() read from the fine clock (faxqueue-clock.c).
build_clock() {
    src=$(dirname "$0")/faxqueue-clock.c
    [ -r "$src" ] || die "no $src"
    command -v cc >/dev/null 2>&1 || cannot "cc is not installed (Debian: gcc); no private queue"
    cc -O2 -shared -fPIC -o "$state/clock.so" "$src" >"$state/clock.out" 2>&1 ||
        die "cannot build $src: $(tr '\n' ' ' <"$state/clock.out")"
}

start_faxq() {
    rm -f "$spool/FIFO"
    # A session of its own: no signal from the terminal (an interrupt, its
    # hangup) reaches the daemons; setsid need not fork here, so $! stays
    # the daemon's process id.
    setsid /usr/sbin/faxq -D -q "$spool" </dev/null >"$state/faxq.out" 2>&1 &
    echo $! >"$state/faxq.pid"
    i=0
    while [ ! -p "$spool/FIFO" ]; do
        starting faxq "$(pid_of faxq)" || die "faxq ended at start: $(tr '\n' ' ' <"$state/faxq.out")"
        [ $i -lt 600 ] || { stop; die "faxq made no FIFO in $spool within 60 s"; }
        nap
        i=$((i + 1))
    done
}

# Start hfaxd on port $1; 0 once the queue answers there, 1 when another
# process holds the port (hfaxd then keeps retrying: stopped again), exit
# when hfaxd does not answer at all.
start_hfaxd() { # port
    # -l before -i: an -i without an -l in front of it listens on every address.
    setsid env LD_PRELOAD="$state/clock.so" /usr/sbin/hfaxd -d -q "$spool" -l 127.0.0.1 -i "$1" </dev/null >"$state/hfaxd.out" 2>&1 &
    echo $! >"$state/hfaxd.pid"
    i=0
    while [ $i -lt 600 ]; do
        hf=$(pid_of hfaxd)
        starting hfaxd "$hf" || { stop; die "hfaxd ended at start: $(tr '\n' ' ' <"$state/hfaxd.out")"; }
        if holds_port "$hf" "$1"; then
            j=0
            while [ $j -lt 300 ]; do
                answers "$1" && return 0
                running || break
                nap
                j=$((j + 1))
            done
            stop
            die "the queue on 127.0.0.1:$1 does not answer (faxq or hfaxd hangs; they log to syslog)"
        fi
        if refused_port "$hf" "$1"; then
            stop_hfaxd
            return 1
        fi
        nap
        i=$((i + 1))
    done
    stop
    die "hfaxd did not listen on 127.0.0.1:$1 within 60 s"
}

start() { # DIR [PORT]
    port=${2:-}
    case $port in *[!0-9]*) usage ;; esac
    [ "$(id -u)" = 0 ] || cannot "needs root (faxq insists on real uid root); no private queue"
    for p in /usr/sbin/faxq /usr/sbin/hfaxd; do
        [ -x "$p" ] || cannot "$p is not installed (Debian: hylafax-server); no private queue"
    done
    command -v faxstat >/dev/null 2>&1 || cannot "faxstat is not installed (Debian: hylafax-client); no private queue"
    id -u "$faxuser" >/dev/null 2>&1 || cannot "there is no fax user $faxuser; no private queue"
    mkdir -p -- "$1" || exit 1
    resolve "$1"
    [ "$spool" != /var/spool/hylafax ] || die "refusing the system spool"
    # The owner is written down before anything a sweep would remove.
    owner=${FAXQUEUE_OWNER:-$$}
    echo "$owner $(started "$owner")" >"$dir/owner.new" && mv -f "$dir/owner.new" "$dir/owner" || exit 1
    mkdir -p "$state" || exit 1
    stop
    command -v setpriv >/dev/null 2>&1 || cannot "setpriv is not installed (Debian: util-linux); no private queue"
    make_spool
    build_clock
    if [ -n "$port" ] && in_use "$port"; then
        die "port $port is in use by another program"
    fi
    start_faxq
    tries=0
    while :; do
        if [ -z "$port" ]; then
            port=$(next_port "${tried:-}") || { stop; die "no free port found for hfaxd"; }
            picked=1
        fi
        write_home "$port"
        if start_hfaxd "$port"; then
            echo "$port" >"$state/port"
            echo "127.0.0.1:$port"
            return 0
        fi
        [ -n "${picked:-}" ] || { stop; die "port $port is in use (taken by another program during the start)"; }
        tries=$((tries + 1))
        [ $tries -lt 20 ] || { stop; die "every port tried was taken by another program during the start"; }
        tried=$port
        port=
    done
}

# When process $1 started (clock ticks since boot): with its process id it
# names the owner, so that a reused process id does not pass for it.
started() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20; }
alive() { # pid start-time
    [ -n "$1" ] && [ -r "/proc/$1/stat" ] || return 1
    st=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ "$st" != Z ] && [ "$st" != X ] && [ "$(started "$1")" = "$2" ]
}

# A queue being removed is first renamed out of the way, in one step: a
# remove or sweep beside this one (another test's start sweeps too) then
# finds nothing left to remove instead of half a spool, and DIR is gone
# once either of them returns. The daemons are stopped by then: both stop
# them first.
removing=.removing-
remove() { # DIR
    resolve "$1"
    stop
    [ -f "$spool/etc/$marker" ] || [ ! -e "$spool" ] || return 0
    away=${dir%/*}/$removing$$-${dir##*/}
    mv -T "$dir" "$away" 2>/dev/null || return 0
    resolve "$away"
    remove_spool
    rm -rf "$dir"
}

sweep() { # PARENT
    [ -d "$1" ] || return 0
    for d in "$1"/*; do
        [ -f "$d/owner" ] || continue
        read -r owner since 2>/dev/null <"$d/owner"
        alive "${owner:-}" "${since:-}" && continue
        # A queue that went meanwhile ends this one's remove, not the sweep.
        (remove "$d")
    done
    # What a remove that was killed left: its process id is in the name.
    for d in "$1/$removing"*; do
        [ -d "$d" ] || continue
        p=${d##*/"$removing"}
        [ -d "/proc/${p%%-*}" ] && continue
        (resolve "$d" && remove_spool)
        rm -rf "$d"
    done
    return 0
}

case ${1:-} in
start) [ -n "${2:-}" ] || usage; start "$2" "${3:-}" ;;
stop)
    [ -n "${2:-}" ] || usage
    [ -d "$2" ] || exit 0
    resolve "$2"
    stop ;;
server)
    resolve "${2:-}"
    running || die "no queue of this script's is running in $dir"
    echo "127.0.0.1:$(cat "$state/port")" ;;
remove)
    [ -n "${2:-}" ] || usage
    [ -d "$2" ] || exit 0
    remove "$2" ;;
sweep) [ -n "${2:-}" ] || usage; sweep "$2" ;;
*) usage ;;
esac
