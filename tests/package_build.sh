#!/bin/sh
# SPDX-License-Identifier: MIT
# Set-up of the package tests: builds the Debian packages once into OUT
# (mk/package.sh), with the build's log in OUT/build.log. Without the
# packaging tools it writes OUT/missing naming them and succeeds, so the
# tests report themselves skipped with that reason.
#   sh tests/package_build.sh SRC OUT
set -u
src=$1 out=$2
mkdir -p "$out"
rm -f "$out/missing"
missing=
for tool in dpkg-buildpackage dh fakeroot lintian; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "not installed:$missing (make test installs them)" | tee "$out/missing"
    exit 0
fi
if ! sh "$src/mk/package.sh" "$src" "$out" >"$out/build.log" 2>&1; then
    tail -40 "$out/build.log"
    echo "package build failed (log: $out/build.log)"
    exit 1
fi
ls "$out"/*.deb
