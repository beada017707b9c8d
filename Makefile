# The two commands of the README: `make run` and `make test`. Both install what is
# missing first, so they work on a fresh machine.
PRESET ?= debug
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench asan fuzz clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@scripts/run-dev

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

bench:
	@$(MAKE) build PRESET=bench
	@scripts/run-bench

asan:
	@$(MAKE) test PRESET=asan

fuzz:
	@$(MAKE) build PRESET=fuzz

clean:
	rm -rf build
