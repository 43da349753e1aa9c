#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages named on the command line that are missing:
# through apt when run as root, otherwise prints the one line to run.
#
#   deps.sh [--record FILE]... PACKAGE...
#
# hylafax-server's own set-up enables the system's fax services (faxq,
# hfaxd) and starts them, listening on every address; vorn only runs its
# daemons privately (tools/faxqueue.sh). So while it is installed no
# service may start (a policy-rc.d that refuses every start, unless the
# machine has a policy of its own), a fax service enabled by the install is
# disabled again, and one started anyway is stopped. Each --record FILE
# then says what was enabled and running before, for the test that checks
# the install left nothing of the kind on.
set -e
records=
while [ "${1:-}" = --record ]; do
    records="$records $2"
    shift 2
done
missing=
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" != 0 ]; then
    echo "Missing packages. Run as root:"
    echo "  apt-get install -y --no-install-recommends$missing"
    exit 1
fi

fax_units="faxq.service hfaxd.service hylafax.service"
# Units enabled for some target, and the System V script started in a
# runlevel, whether or not systemd runs (in a container or chroot it may not).
enabled_units() {
    for u in $fax_units; do
        for l in /etc/systemd/system/*.wants/"$u"; do
            [ -e "$l" ] || [ -L "$l" ] && { echo "$u"; break; }
        done
    done
    for l in /etc/rc[2345].d/S*hylafax; do
        [ -e "$l" ] && { echo hylafax.init; break; }
    done
    return 0
}
# Fax daemons on the system spool: those not started with a -q spool of
# their own. Process ids, one a line.
system_daemons() {
    for c in /proc/[0-9]*/comm; do
        n=$(cat "$c" 2>/dev/null) || continue
        [ "$n" = faxq ] || [ "$n" = hfaxd ] || continue
        d=${c%/comm}
        tr '\0' '\n' <"$d/cmdline" 2>/dev/null | grep -qx -- -q && continue
        echo "${d#/proc/}"
    done
    return 0
}
systemd_runs() { [ -d /run/systemd/system ]; }

fax=
case " $missing " in *" hylafax-server "*) fax=1 ;; esac
policy=
if [ -n "$fax" ]; then
    enabled_before=$(enabled_units)
    running_before=$(system_daemons)
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\n# vorn tools/deps.sh: no service starts during this install\nexit 101\n' \
            >/usr/sbin/policy-rc.d
        chmod 755 /usr/sbin/policy-rc.d
        policy=1
    fi
fi
cleanup() { [ -z "$policy" ] || rm -f /usr/sbin/policy-rc.d; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "Installing:$missing"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing

if [ -n "$fax" ]; then
    for u in $(enabled_units); do
        case " $(echo $enabled_before) " in *" $u "*) continue ;; esac
        echo "deps.sh: the install enabled the system's $u; disabling it again"
        if [ "$u" = hylafax.init ]; then
            update-rc.d hylafax disable >/dev/null 2>&1 || true
        else
            # systemctl disables a unit without a running systemd too (it
            # edits the links); what it leaves goes by hand.
            systemctl disable --quiet "$u" >/dev/null 2>&1 || true
            rm -f /etc/systemd/system/*.wants/"$u"
        fi
    done
    if systemd_runs; then
        for u in $fax_units; do
            if systemctl is-active --quiet "$u" && ! echo "$running_before" | grep -q .; then
                echo "deps.sh: the install started the system's $u; stopping it again"
                systemctl stop "$u" || true
            fi
        done
    fi
    for pid in $(system_daemons); do
        echo "$running_before" | grep -qx "$pid" && continue
        echo "deps.sh: the install started the system's $(cat "/proc/$pid/comm" 2>/dev/null) ($pid); stopping it"
        kill "$pid" 2>/dev/null || true
    done
    for r in $records; do
        mkdir -p "$(dirname "$r")"
        {
            echo "enabled: $(echo $enabled_before)"
            echo "running: $(echo $running_before)"
        } >"$r"
    done
fi
