# Velvane: the two commands.
#   make run   installs what is missing, builds and starts the program on a
#              local sandbox: a platform with the demo account demo / demo1234
#              and an RTMP server that records, both on loopback
#              (PLATFORM=config: against the endpoints of config.ini instead)
#   make test  installs what is missing, builds and runs every test
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
# The machines are shared: at most 8 jobs unless told otherwise.
JOBS       ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)
CMAKE_GEN  := -G Ninja
# sandbox (the default) or config.
PLATFORM   ?= sandbox

.PHONY: run test deps build build-asan build-tsan test-main test-asan test-tsan clean

deps:
	@scripts/install-deps.sh

# The plain build makes the benchmarks too, though make test runs none of
# them: nothing else would notice one that no longer builds.
$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# make run builds only what it runs: the program with every library and
# translation it loads, and the sandbox; the tests are make test's. The
# sandbox stops its servers and puts config.ini back when the program, and
# the one a logout starts again, have ended.
RUN_TARGET := $(if $(filter config,$(PLATFORM)),velvane_program,velvane_run)

run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGET)
ifeq ($(PLATFORM),config)
	$(BUILD)/bin/velvaneapp
else
	$(BUILD)/tests-bin/velvane_sandbox --install $(BUILD)/bin --work $(BUILD)/sandbox -- $(BUILD)/bin/velvaneapp
endif

# Headless tests run once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# threaded ones under ThreadSanitizer. Each of those builds makes only the tests of
# its label and what they link and load (velvane_headless_tests, velvane_tsan_tests).
build-asan: deps
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELVANE_SANITIZE=address,undefined -DVELVANE_BUILD_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS) --target velvane_headless_tests

build-tsan: deps
	cmake -S . -B $(BUILD_TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELVANE_SANITIZE=thread -DVELVANE_BUILD_BENCH=OFF
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target velvane_tsan_tests

test-main: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

test-asan: build-asan
	cd $(BUILD_ASAN) && ctest -j $(JOBS) -L headless --output-on-failure --timeout 900

test-tsan: build-tsan
	cd $(BUILD_TSAN) && ctest -j $(JOBS) -L tsan --output-on-failure --timeout 900

test: test-main test-asan test-tsan

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN)
