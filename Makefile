# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
# Window suites at once: three in four processors, and at least three, as they mostly wait.
GUI_JOBS ?= $(shell n=$$(( $(JOBS) * 3 / 4 )); echo $$(( n > 3 ? n : 3 )))
BUILD := build
RELEASE := build-release
PREFIX ?= /usr/local
VERSION := $(shell sed -n 's/^project.tovrin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

.PHONY: deps configure build build-app run test lint format check-format lint-cxx lint-py lint-tidy check-tidy format-cxx lint-ts format-ts check-format-ts test-parsers-asan test-release test-asan bench fuzz build-fuzz clean \
  release install uninstall package

deps:
	@scripts/install-deps

configure: deps
	@scripts/configure default

build: configure
	@start=$$(date +%s); cmake --build $(BUILD) -j $(JOBS) && echo "make: the build took $$(( $$(date +%s) - start )) s"

# What the application needs to start from the build folder: the program (with the page it embeds)
# and the dictionaries beside it. `make run` builds only these; `make test` builds the whole tree.
APP_TARGETS := tovrin dictionaries

build-app: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(APP_TARGETS)

run: build-app
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./$(BUILD)/tovrin; \
	else dbus-run-session -- xvfb-run -a ./$(BUILD)/tovrin; fi

# `make test` builds first what the window suites run (the target tovrin_window_suites: the
# application with its page, the tools and the test helpers) and starts them, the longest first
# (their COST), at most GUI_JOBS at once: each starts an X server, a D-Bus session and the
# application with its web process, and mostly waits on them. Once their ctest run has read its
# list of suites, the rest of the tree (the GoogleTest suites, the benchmarks) builds beside them at
# a lower priority, so that the applications under the window suites come first for the
# processors, and the headless suites run when it is built; their output follows the window
# suites'. The first build of a fresh tree writes the page's generated sources into frontend/src,
# where the next build finds new page files and links the application again: the second build does
# that before the window suites start, never under them. Each suite waits for the state it checks as
# long as the application works towards it, never for a length of time, so a suite that fails has
# found a fault and is not run again. The checks that need builds of their own (the fuzz targets
# among them: built, not run) start with the window suites, two at a time on half the processors
# each, at the lowest priority: they take what processors the suites leave idle. Each part says how long it took, from the start of the build;
# any part failing fails the run, and the names of the suites that failed close its output.
CHECKS := check-format check-tidy test-parsers-asan test-release build-fuzz
# Named through a variable, so that `make -n test` prints the line instead of running the checks;
# `-o build`: the tree the suites run from is not built again under them.
CHECKS_MAKE = $(MAKE) --no-print-directory --output-sync=target -j 2 -o build \
  JOBS=$$(( ($(JOBS) + 1) / 2 ))
test: configure
	@start=$$(date +%s); took() { echo "make test: $$1 took $$(( $$(date +%s) - start )) s"; }; \
	cmake --build $(BUILD) -j $(JOBS) --target tovrin_window_suites && \
	  cmake --build $(BUILD) -j $(JOBS) --target tovrin_window_suites || exit 1; took "what the window suites run"; \
	log=$$(mktemp); \
	{ nice -n 19 $(CHECKS_MAKE) $(CHECKS); echo $$? >$$log.checks.rc; took "$(CHECKS)" >$$log.checks.took; } \
	  >$$log.checks 2>&1 & checks=$$!; \
	{ (cd $(BUILD)/window-suites && ctest --output-on-failure -j $$(( 2 * $(GUI_JOBS) )) -L gui); \
	  echo $$? >$$log.gui.rc; } | tee $$log.gui & window=$$!; \
	until grep -qs '^ *Start ' $$log.gui || [ -f $$log.gui.rc ]; do sleep 1; done; \
	renice -n 10 $$$$ >/dev/null; cmake --build $(BUILD) -j $(JOBS) >$$log.headless 2>&1 && took "the whole tree" >>$$log.headless && \
	  (cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE gui) >>$$log.headless 2>&1; \
	headless=$$?; took "the headless suites" >>$$log.headless; \
	wait $$window; window=$$(cat $$log.gui.rc); took "the window suites"; cat $$log.headless; \
	wait $$checks; checked=$$(cat $$log.checks.rc); cat $$log.checks $$log.checks.took; \
	failed() { grep -E '^(FAIL|ERROR): |^[A-Za-z.]*(Error|Exception): ' $$1 | tail -n 12 >&2; \
	  sed -n '/^The following tests FAILED:/,$$p' $$1 | grep -E '^\s+[0-9]+ - ' >&2; }; \
	if [ $$window -ne 0 ]; then echo "make test: the window suites failed" >&2; failed $$log.gui; fi; \
	if [ $$headless -ne 0 ]; then echo "make test: the build or the headless suites failed" >&2; failed $$log.headless; fi; \
	rm -f $$log $$log.*; \
	if [ $$checked -ne 0 ]; then echo "make test: $(CHECKS) failed" >&2; fi; \
	[ $$window -eq 0 ] && [ $$headless -eq 0 ] && [ $$checked -eq 0 ]

# The formatters: clang-format with the style of .clang-format for C++, prettier for the page.
# `make format` rewrites the sources in place; `make check-format` (part of make test) changes nothing
# and fails on a source that is not formatted; `make lint` runs both checks, eslint, flake8 and clang-tidy.
CXX_SOURCES := git ls-files -z -- '*.cpp' '*.h'

lint: lint-cxx lint-ts lint-py lint-tidy
check-format: lint-cxx check-format-ts
format: format-cxx format-ts

# The page's lint (eslint; make test runs it too, as the ctest frontend.lint) and formatter (prettier).
lint-ts: check-format-ts
	@cd frontend && npx --no-install eslint --max-warnings 0 src test

check-format-ts: deps
	@cd frontend && npx --no-install prettier --check --log-level warn src test

format-ts: deps
	@cd frontend && npx --no-install prettier --write src test

# The Python of the suites, benchmarks and tools (make test runs it too, as the ctest python.flake8).
lint-py: deps
	@flake8

lint-cxx: deps
	@$(CXX_SOURCES) | xargs -0 clang-format --dry-run --Werror

# clang-tidy with the checks of .clang-tidy. It takes about 20 s a source: `make lint` checks every
# source, `make test` only those changed since main and a small fixed set that reaches base/.
lint-tidy: build
	@scripts/clang-tidy $(BUILD) $(JOBS)

check-tidy: build
	@scripts/clang-tidy $(BUILD) $(JOBS) --changed

format-cxx: deps
	@$(CXX_SOURCES) | xargs -0 clang-format -i

# The suites labelled asan (the readers of outside data: OneNote files, packages, equations) also
# run under AddressSanitizer and UBSan as part of `make test`.
test-parsers-asan: deps
	@scripts/configure asan && cmake --build build-asan -j $(JOBS) --target tovrin_asan_suites
	@ctest --test-dir build-asan --output-on-failure -j $(JOBS) -L asan

test-asan: deps
	@scripts/configure asan && cmake --build build-asan -j $(JOBS) && cd build-asan && ctest --output-on-failure -j $(JOBS) -L 'unit|fixtures'

# The release build: every test-only facility off (the automation mode and its hooks, the page's
# data handle and editor sandbox). Its package is made as `make package` makes it and checked as a
# Debian user meets it (tests/packaging/release).
test-release: package
	@if nm -C $(RELEASE)/tovrin | grep -E 'AutomationHooks|run_automation_(hook|probe)'; then \
	  echo "$(RELEASE)/tovrin holds test hooks" >&2; exit 1; fi
	@TOVRIN_RELEASE_DIR="$(CURDIR)/$(RELEASE)" TOVRIN_VERSION="$(VERSION)" \
	  TOVRIN_DEB="$(CURDIR)/$(RELEASE)/tovrin_$(VERSION)_$$(dpkg --print-architecture).deb" \
	  python3 tests/packaging/release/test_release_package.py -v

# What is installed and packaged is the release build (no test-only facility). `make install`
# puts it under PREFIX (default /usr/local; DESTDIR honoured) with its dictionaries copied;
# `make package` builds $(BUILD)/tovrin_<version>_<arch>.deb, which links to the dictionaries of
# Debian's hunspell packages and recommends them.
release: deps
	@scripts/configure release && cmake --build $(RELEASE) -j $(JOBS) --target tovrin desktop_files

install: release
	@DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)"

# Removes what the last `make install` put there (its manifest lists every file below the prefix;
# give the same DESTDIR), then the program's own folders once they are empty.
uninstall:
	@test -f $(RELEASE)/install_manifest.txt || { echo "nothing was installed from $(RELEASE)" >&2; exit 1; }
	@sed 's|^|$(DESTDIR)|' $(RELEASE)/install_manifest.txt | xargs -d '\n' rm -f --
	@for dir in share/tovrin/dictionaries share/tovrin share/doc/tovrin; do \
	  if [ -d "$(DESTDIR)$(PREFIX)/$$dir" ]; then rmdir --ignore-fail-on-non-empty "$(DESTDIR)$(PREFIX)/$$dir"; fi; done
	@rm -f $(RELEASE)/install_manifest.txt

# Two runs give the same bytes: every time stamp in the package is the last commit's.
package: release
	@cd $(RELEASE) && SOURCE_DATE_EPOCH=$$(git log -1 --format=%ct) cpack -G DEB
	@mkdir -p $(BUILD) && cp $(RELEASE)/tovrin_$(VERSION)_$$(dpkg --print-architecture).deb $(BUILD)/
	@echo "$(BUILD)/tovrin_$(VERSION)_$$(dpkg --print-architecture).deb"

bench: build
	@scripts/bench

fuzz: deps
	@scripts/fuzz

# The fuzz targets built, not run (part of make test), so that none stops compiling unseen.
build-fuzz: deps
	@JOBS=$(JOBS) fuzz/build

clean:
	rm -rf $(BUILD) build-asan build-release
