# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
BUILD := build

# The suites of the readers of outside data (OneNote files, packages, equations, note import text) also run under
# AddressSanitizer and UBSan as part of `make test`.
ASAN_TARGETS := parser_unit_tests parser_fixture_tests parser_packaged_test parser_packaged_fixtures_test onenote_model_tests onenote_model_fixture_tests math_test engine_test html_converter_tests html_converter_fixture_tests

.PHONY: deps configure build run test test-parsers-asan test-asan bench fuzz clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./$(BUILD)/tovrin; else xvfb-run -a ./$(BUILD)/tovrin; fi

test: build test-parsers-asan
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-parsers-asan: deps
	@cmake --preset asan >/dev/null && cmake --build build-asan -j $(JOBS) --target $(ASAN_TARGETS)
	@ctest --test-dir build-asan --output-on-failure -j $(JOBS) -L 'unit|fixtures' -E NOT_BUILT

test-asan: deps
	@cmake --preset asan >/dev/null && cmake --build build-asan -j $(JOBS) && cd build-asan && ctest --output-on-failure -j $(JOBS) -L 'unit|fixtures'

bench: build
	@scripts/bench

fuzz: deps
	@scripts/fuzz

clean:
	rm -rf $(BUILD) build-asan
