# Set-up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds (Release) and starts the program
#   make test  the same set-up, then runs every test, in the Release build and again in a
#              build with AddressSanitizer and UndefinedBehaviorSanitizer
#   make install  builds, then installs under /usr/local (PREFIX=... and DESTDIR=... honoured)
BUILD ?= build
SANITIZE_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# Extra ctest arguments for the sanitized run, e.g. -E 'RenderPipelines' to run a subset
# should the whole suite not fit the CI time.
SANITIZE_CTEST_ARGS ?=

# Sanitizer reports end the test that causes them. Leaks are reported, except those of the
# third-party libraries listed in the suppression file (caches they keep until exit).
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer-leaks.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps configure build run test test-release test-sanitized sanitize-build bench install fuzz clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/pardella

test: test-release test-sanitized

test-release: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

sanitize-build: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDELLA_SANITIZE=ON \
		-DPARDELLA_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test-sanitized: sanitize-build
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen $(SANITIZER_ENV) \
		ctest --output-on-failure -j $(JOBS) --timeout 600 $(SANITIZE_CTEST_ARGS)

bench: build
	for b in $(BUILD)/bench/*_bench; do $$b; done

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# libFuzzer targets (clang); built on demand, never by `make test`.
fuzz:
	bash scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPARDELLA_BUILD_FUZZERS=ON -DPARDELLA_BUILD_TESTS=OFF -DPARDELLA_BUILD_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target loader_fuzzer encoder_fuzzer renderer_fuzzer barcode_fuzzer

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz
