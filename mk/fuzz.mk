# SPDX-License-Identifier: MIT
# Fuzzing (libFuzzer, clang-14) and the reliability summary.
#   make fuzz [FUZZ_SECONDS=60]   runs every fuzz target that long, at once
#   make test                     ends with a short run of each (fuzz-short)
#                                 and the reliability summary
FUZZ_BUILD         ?= build-fuzz
FUZZ_SECONDS       ?= 60
FUZZ_SHORT_SECONDS ?= 20
# Only these are built with clang: the rest of the project is the normal
# builds' business.
FUZZ_TARGETS = fuzz_templates fuzz_keys fuzz_alias fuzz_utf8
TEST_PKGS  += clang-14 libclang-rt-14-dev
TEST_AFTER += fuzz-short

.PHONY: fuzz fuzz-build fuzz-short reliability-summary

fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
	    -DVORN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS) -- --no-print-directory

fuzz: deps-test fuzz-build
	@sh tools/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The summary is printed whatever the fuzz run found; either failing fails.
fuzz-short: fuzz-build
	@sh tools/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS); st=$$?; \
	    sh tools/reliability.sh $(FUZZ_BUILD) $(BUILD) $(ASAN_BUILD) && exit $$st

reliability-summary:
	@sh tools/reliability.sh $(FUZZ_BUILD) $(BUILD) $(ASAN_BUILD)
