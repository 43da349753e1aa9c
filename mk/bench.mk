# SPDX-License-Identifier: MIT
# make bench: an optimised build of vorn and the benchmark drivers in their
# own build directory, then the table of what the first paint and each key
# cost, beside dialog --form on the same form. It reports; it never fails on
# a figure. Not part of `make test`.
BENCH_BUILD ?= build-bench
BENCH_PKGS  = $(BUILD_PKGS) pkg-config libvterm-dev valgrind strace dialog
BENCH_ARGS  ?=

.PHONY: bench deps-bench

deps-bench:
	@sh tools/deps.sh $(BENCH_PKGS)

bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVORN_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target vorn form_bench vbench -- --no-print-directory
	$(BENCH_BUILD)/vbench --out $(BENCH_BUILD)/bench-out $(BENCH_ARGS)
