# The project's commands. See README.md.
BUILD_TEST  ?= build/test
BUILD_BENCH ?= build/bench
JOBS        ?= $(shell nproc)

.PHONY: deps test bench run clean

deps:
	bash scripts/install-deps

test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON -DTAVRO_TESTS=ON
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF -DTAVRO_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	for b in $(BUILD_BENCH)/bench/bench_*; do if [ -x "$$b" ]; then "$$b" || exit 1; fi; done

run:
	@echo "The standalone application is not built yet; 'make run' arrives with it."

clean:
	rm -rf build
