# The two commands of the README: `make run` and `make test`. Both install what is
# missing first, so they work on a fresh machine. JOBS sets the build's job count,
# ARGS the program's arguments for `make run`.
PRESET ?= debug
ARGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build run preview test bench fuzz clean

# The program is a window and a tray icon: without a display it could only fail
# after the whole build, with the toolkit's bare warning. Say so before anything.
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(DISPLAY)$(WAYLAND_DISPLAY),)
$(error make run needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set: \
run it in a desktop session, or under a virtual display (xvfb-run make run))
endif
endif

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Only the program and the development service it talks to: the tests are left to `make test`.
run: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target quillmark quillmark-devservice
	@scripts/run-dev $(ARGS)

# The example screens in a browser, on http://127.0.0.1:4200/ (ARGS="--port N" for another port).
preview: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target quillmark-preview
	@build/bin/quillmark-preview $(ARGS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

bench:
	@$(MAKE) build PRESET=bench
	@scripts/run-bench

# The long runs: every fuzz target from its kept inputs, FUZZ_SECONDS each (60).
fuzz:
	@$(MAKE) build PRESET=fuzz
	@scripts/run-fuzz

clean:
	rm -rf build
