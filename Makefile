# The project's commands. See README.md.
BUILD_TEST  ?= build/test
BUILD_BENCH ?= build/bench
BUILD_FUZZ  ?= build/fuzz
# The standalone program as users run it: a Release build in its own tree.
BUILD_RUN   ?= build/run
# Arguments for the program started by `make run` (ARGS="-a FILE").
ARGS        ?=
# Seconds each fuzz target runs, and how many run at once.
FUZZ_SECONDS  ?= 60
FUZZ_PARALLEL ?= 1
JOBS        ?= $(shell nproc)

.PHONY: deps test bench bench-soak fuzz run clean

deps:
	bash scripts/install-deps

test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON -DTAVRO_TESTS=ON
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF -DTAVRO_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	bash scripts/run-benches $(BUILD_BENCH)

# The long-session bench in its goals' form: 250 rounds of each kind, the
# kinds side by side (about two hours); `make bench` runs a short form.
bench-soak: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF -DTAVRO_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS) --target bench_app_session_rounds
	bash scripts/run-bench-soak $(BUILD_BENCH)

# libFuzzer needs clang: the whole tree is built with coverage for it.
fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON \
	  -DTAVRO_TESTS=OFF -DTAVRO_FUZZ=ON -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets
	bash fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

# Builds Tavro7App in Release mode, beside the plug-in scanner it starts,
# and starts it with ARGS. Without a display it says so and exits with a
# non-zero status.
run: deps
	cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_SANITIZE=OFF -DTAVRO_TESTS=OFF
	cmake --build $(BUILD_RUN) -j $(JOBS) --target Tavro7App
	$(BUILD_RUN)/Vodove/Hosting/Tavro7App $(ARGS)

clean:
	rm -rf build
