# The two set-up commands: `make run` and `make test`. Both install what is
# missing (Debian packages), build, and then run the program or every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

BUILD_PKGS = g++ cmake make pkg-config libncurses-dev ncurses-bin ncurses-term
TEST_PKGS  = $(BUILD_PKGS) libgtest-dev googletest libvterm-dev strace \
             hylafax-client hylafax-server
RUN_PKGS   = $(BUILD_PKGS)

.PHONY: all build run test deps-build deps-test clean

all: build

deps-build:
	@sh tools/deps.sh $(BUILD_PKGS)

deps-test:
	@sh tools/deps.sh $(TEST_PKGS)

build: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

run: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target vorn
	@sh tools/run.sh $(BUILD)/vorn

test: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) -- --no-print-directory
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
