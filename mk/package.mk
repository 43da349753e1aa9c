# SPDX-License-Identifier: MIT
# package.mk - `make package`: the Debian package of vorn and its forms
# library, built with CPack from the release build. The install, package,
# manual page and example checks are ordinary tests of `make test`
# (tests/test_install.cpp, tests/test_docs.cpp); the tools they use are
# added to the packages the test set-up installs.
PACKAGE_DIR ?= $(BUILD)/package
PACKAGE_PKGS = dpkg-dev file
TEST_PKGS += $(PACKAGE_PKGS) man-db groff-base

.PHONY: package

package: deps-build
	@sh tools/deps.sh $(PACKAGE_PKGS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	$(call CMAKE_BUILD,$(BUILD))
	cd $(BUILD) && cpack --config CPackConfig.cmake -B $(abspath $(PACKAGE_DIR))
	@echo "Package: $$(ls $(abspath $(PACKAGE_DIR))/*.deb)"
