# SPDX-License-Identifier: MIT
# package.mk - `make package`: the Debian packages vorn and libvornform-dev
# (debian/), built with debhelper by `dpkg-buildpackage -b -us -uc` from a
# clean copy of the tree (mk/package.sh), then checked with lintian. The
# packages land in $(PACKAGE_DIR). The package test of `make test`
# (tests/test_package.cpp) builds, checks and uses them the same way; the
# tools it and the install and manual page tests use are added to the
# packages the test set-up installs.
PACKAGE_DIR ?= $(BUILD)/package
# debian/control's Build-Depends (with those of the tests the package build
# runs), and what builds and checks the packages.
PACKAGE_PKGS = build-essential debhelper dpkg-dev fakeroot lintian cmake g++ make pkg-config libncurses-dev \
               libgtest-dev libvterm-dev locales ncurses-term strace man-db groff-base valgrind
TEST_PKGS += $(PACKAGE_PKGS) git file binutils man-db groff-base

.PHONY: package

package:
	@sh tools/deps.sh $(PACKAGE_PKGS)
	JOBS=$(JOBS) sh mk/package.sh . $(PACKAGE_DIR)
	lintian --pedantic --fail-on error,warning $(PACKAGE_DIR)/*.deb
	@ls $(PACKAGE_DIR)/*.deb
