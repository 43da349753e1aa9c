# SPDX-License-Identifier: MIT
# make bench: vorn as the Debian package builds it (CMake build type None,
# dpkg-buildflags with every hardening feature), beside ncform (the same
# form on ncurses' form library, bench/ncform.c, built with the same flags)
# and dialog --form, in one run, in the C locale and in C.UTF-8; then the
# growth tables of the forms library. It reports figures, their ratios to
# ncform and vorn's targets (pass or FAIL beside each); it fails only when a
# figure could not be measured, never on a figure. Not part of `make test`.
BENCH_BUILD ?= build-bench
BENCH_PKGS  = $(BUILD_PKGS) dpkg-dev libvterm-dev valgrind strace dialog
BENCH_ARGS  ?=

# Evaluated when the recipe runs, after deps-bench has installed dpkg-dev.
BENCH_FLAG = $(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1))
BENCH_CFLAGS   = $(call BENCH_FLAG,CFLAGS) $(call BENCH_FLAG,CPPFLAGS)
BENCH_CXXFLAGS = $(call BENCH_FLAG,CXXFLAGS) $(call BENCH_FLAG,CPPFLAGS)
BENCH_LDFLAGS  = $(call BENCH_FLAG,LDFLAGS)

.PHONY: bench deps-bench

deps-bench:
	@sh tools/deps.sh $(BENCH_PKGS)

bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DVORN_BENCH=ON \
	    -DCMAKE_C_FLAGS="$(BENCH_CFLAGS)" -DCMAKE_CXX_FLAGS="$(BENCH_CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$(BENCH_LDFLAGS)" >/dev/null
	$(call CMAKE_BUILD,$(BENCH_BUILD),--target vorn ncform floor form_bench vbench)
	VBENCH_FLAGS="CXXFLAGS=$(BENCH_CXXFLAGS) LDFLAGS=$(BENCH_LDFLAGS)" \
	    $(BENCH_BUILD)/vbench --out $(BENCH_BUILD)/bench-out $(BENCH_ARGS)
