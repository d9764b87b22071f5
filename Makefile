# Everything starts here: `make run` and `make test` install what is missing,
# build and then run the reader or the tests.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Formatting differs between clang-format releases, so the tree is formatted
# and checked with this one (scripts/install-deps.sh installs it).
CLANG_FORMAT_MAJOR := 14
CLANG_FORMAT ?= $(firstword $(shell command -v clang-format-$(CLANG_FORMAT_MAJOR) clang-format 2>/dev/null))

.PHONY: all deps configure build run test test-core format format-check clang-format-version clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null; \
	else cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null; fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/app/lumora

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The core without Qt Widgets, in a build folder of its own: the layer
# libraries, the tools, the core tests and benchmarks.
CORE_BUILD_DIR ?= build-nogui
test-core: deps
	@if [ -f $(CORE_BUILD_DIR)/CMakeCache.txt ]; then cmake -S . -B $(CORE_BUILD_DIR) $(CMAKE_FLAGS) >/dev/null; \
	else cmake -S . -B $(CORE_BUILD_DIR) -G Ninja -DLUMORA_GUI=OFF $(CMAKE_FLAGS) >/dev/null; fi
	@cmake --build $(CORE_BUILD_DIR) -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(CORE_BUILD_DIR) --output-on-failure -j $(JOBS)

format: clang-format-version
	@git ls-files '*.cpp' '*.h' | xargs $(CLANG_FORMAT) -i

format-check: clang-format-version
	@git ls-files '*.cpp' '*.h' | xargs $(CLANG_FORMAT) --dry-run --Werror

clang-format-version:
	@found=$$($(or $(CLANG_FORMAT),clang-format) --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p'); \
	if [ "$$found" != "$(CLANG_FORMAT_MAJOR)" ]; then \
	  echo "clang-format $(CLANG_FORMAT_MAJOR) is needed to format this tree, found: $${found:-none}." >&2; \
	  echo "Run scripts/install-deps.sh, or set CLANG_FORMAT=/path/to/clang-format-$(CLANG_FORMAT_MAJOR)." >&2; \
	  exit 1; \
	fi

clean:
	rm -rf $(BUILD_DIR)
