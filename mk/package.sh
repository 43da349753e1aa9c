#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian packages from a clean copy of the source tree:
#   sh mk/package.sh SRC OUT
# The copy is OUT/src (dpkg-buildpackage works in the tree it builds and
# writes the packages beside it, in OUT), so the source tree itself stays
# as it was. Build directories and version control files are not copied.
set -eu
src=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
rm -rf "$out/src" "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
mkdir "$out/src"
# A build directory inside the source tree must not be copied into itself.
(cd "$src" && tar -cf - --exclude='./build*' --exclude='./obj-*' --exclude=./.git \
    --exclude='./debian/.debhelper' --exclude='./debian/tmp' --exclude='./debian/vorn' \
    --exclude='./debian/libvornform-dev' --exclude='./debian/files' \
    --exclude='./debian/*.substvars' --exclude='./debian/debhelper-build-stamp' \
    --exclude="./${out#"$src"/}" .) | (cd "$out/src" && tar -xf -)
cd "$out/src"
jobs=${JOBS:-$(nproc)}
DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -us -uc
