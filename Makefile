# Velvane: the two commands.
#   make run   installs what is missing, builds and starts the program
#   make test  installs what is missing, builds and runs every test
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
# The machines are shared: at most 8 jobs unless told otherwise.
JOBS       ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)
CMAKE_GEN  := -G Ninja

.PHONY: run test deps build build-asan build-tsan test-main test-asan test-tsan clean

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/velvaneapp

# Headless tests run once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# threaded ones under ThreadSanitizer.
build-asan: deps
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELVANE_SANITIZE=address,undefined -DVELVANE_BUILD_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)

build-tsan: deps
	cmake -S . -B $(BUILD_TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELVANE_SANITIZE=thread -DVELVANE_BUILD_BENCH=OFF
	cmake --build $(BUILD_TSAN) -j $(JOBS)

test-main: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

test-asan: build-asan
	cd $(BUILD_ASAN) && ctest -j $(JOBS) -L headless --output-on-failure --timeout 900

test-tsan: build-tsan
	cd $(BUILD_TSAN) && ctest -j $(JOBS) -L tsan --output-on-failure --timeout 900

test: test-main test-asan test-tsan

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN)
