#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian packages from a clean copy of the source tree:
#   sh mk/package.sh SRC OUT
# The copy is OUT/src (dpkg-buildpackage works in the tree it builds and
# writes the packages beside it, in OUT), so the source tree itself stays
# as it was.
set -eu
src=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
rm -rf "$out/src" "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
mkdir "$out/src"
# In a git checkout the copy is what git tracks or would track (nothing it
# ignores: build directories, editor files); otherwise the tree without its
# build directories. A build directory inside the tree is never copied into
# itself.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | (cd "$out/src" && tar -xf -)
else
    (cd "$src" && tar -cf - --exclude='./build*' --exclude='./obj-*' \
        --exclude='./debian/.debhelper' --exclude='./debian/tmp' --exclude='./debian/vorn' \
        --exclude='./debian/libvornform-dev' --exclude='./debian/files' \
        --exclude='./debian/*.substvars' --exclude='./debian/debhelper-build-stamp' \
        --exclude="./${out#"$src"/}" .) | (cd "$out/src" && tar -xf -)
fi
cd "$out/src"
jobs=${JOBS:-$(nproc)}
DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -us -uc
