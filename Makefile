# Front door of the project. `make test` and `make demo` are the two commands of the README;
# each first installs the Debian packages the machine lacks (scripts/deps.sh).
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
DEMO_HOME ?= $(CURDIR)/demo-home

.PHONY: all deps build test test-sanitize demo demo-rebuild bench clean

all: build

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRVMO_SANITIZE=ON -DRVMO_BENCH=OFF

test-sanitize: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -LE nosanitize

demo: build
	@scripts/demo.sh $(BUILD) $(DEMO_HOME)

demo-rebuild: build
	@scripts/demo.sh $(BUILD) $(DEMO_HOME) R

bench: build
	@find $(BUILD) -type f -name 'bench_*' -perm -u+x | sort | while read -r b; do echo "== $$b"; "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
