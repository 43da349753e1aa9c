# SPDX-License-Identifier: MIT
# The two set-up commands: `make run` and `make test`. Both install what is
# missing (Debian packages), build, and then run the program or every test.
# Further targets (bench, fuzz, package) come from mk/*.mk.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_BUILD = cmake --build $(1) -j $(JOBS) $(2) -- --no-print-directory

# What building vorn needs; what `make run` installs (and, without a sendfax
# of the user's own, hylafax-client and hylafax-server for the private fax
# queue: tools/run.sh); what only the tests need on top. netpbm is what
# sendfax converts PNG and JPEG documents with (only a Recommends of
# hylafax-client, which an install without recommends leaves out).
BUILD_PKGS = g++ cmake make libncurses-dev ncurses-term unicode-data
RUN_PKGS   = $(BUILD_PKGS) netpbm
TEST_PKGS  = $(BUILD_PKGS) pkg-config libgtest-dev libvterm-dev strace valgrind \
             hylafax-client hylafax-server ghostscript locales netpbm
# deps.sh notes there what the system's fax services were before it
# installed hylafax-server, for `make test` or `make run` (a test checks that
# the install changed nothing).
DEPS_RECORD = --record $(BUILD)/deps.record --record $(ASAN_BUILD)/deps.record
# Steps that mk/*.mk add to the end of `make test`.
TEST_AFTER =

-include mk/*.mk

.PHONY: all build run test test-main test-asan deps-build deps-test deps-run clean

all: build

deps-build:
	@sh tools/deps.sh $(BUILD_PKGS)

deps-test:
	@sh tools/deps.sh $(DEPS_RECORD) $(TEST_PKGS)

deps-run:
	@sh tools/deps.sh $(RUN_PKGS)

build: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	$(call CMAKE_BUILD,$(BUILD))

# The tests are built only by `make test`; a build dir that `make test` set
# up keeps them configured (that costs nothing here: only vorn is built).
run: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	$(call CMAKE_BUILD,$(BUILD),--target vorn)
	@sh tools/run.sh $(BUILD) $(DEPS_RECORD)

# What `make test` runs, in this order:
#   deps-test    the Debian packages of TEST_PKGS: the list above, plus what
#                mk/fuzz.mk (clang) and mk/package.mk (debhelper, lintian,
#                man-db, ...) add for their parts
#   test-main    every CTest test on the normal build, $(BUILD) (among them
#                the end-to-end, install and package tests)
#   test-asan    the same tests on the sanitizer build, $(ASAN_BUILD)
#   TEST_AFTER   what mk/*.mk append: fuzz-short (mk/fuzz.mk), a short run of
#                every fuzz target and the reliability summary
test: deps-test test-main test-asan $(TEST_AFTER)

test-main:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
	$(call CMAKE_BUILD,$(BUILD))
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests on a build with AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer; any report fails the test that caused it.
test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
	$(call CMAKE_BUILD,$(ASAN_BUILD))
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
