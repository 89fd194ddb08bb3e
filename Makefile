# Entry points for a newcomer on Debian 12: `make demo` and `make test`. Each installs what is missing,
# configures and builds by itself.
BUILD_DIR ?= build
PYTHON := /usr/bin/python3
# About 2.5 GiB of memory per compile job, at most one job per core.
JOBS ?= $(shell mem=$$(awk '/MemAvailable/ {print int($$2 / 2621440)}' /proc/meminfo); cores=$$(nproc); \
          j=$$(( mem < cores ? mem : cores )); echo $$(( j < 1 ? 1 : j )))
export CCACHE_BASEDIR := $(CURDIR)
# Lets ccache cache the units compiled with a precompiled header (the binding units).
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export PYTHONPATH := $(CURDIR)/$(BUILD_DIR)/python:$(CURDIR)/$(BUILD_DIR)/python-tests

.PHONY: deps configure build benchmarks test test-long test-cpp test-python demo bench bench-peers bench-peers-narrowphase bench-peers-mjcf bench-readers install clean sanitize

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@status=0; \
	(cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	$(PYTHON) -m pytest -q -p no:cacheprovider tests/python || status=1; \
	exit $$status

# The long seeded sweep of the contact table (not in CI): every primitive pair kind, both orders, every aspect,
# scale, layout and gap, SWEEP_SEEDS seeds of about 50,000 placements each, against the certified references.
# Prints the table of failures by pair kind and check; `build/bin/contact-sweep --help` for single pairs and
# the failure lines.
SWEEP_SEEDS ?= 10
test-long: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target contact-sweep
	$(BUILD_DIR)/bin/contact-sweep --seed 1 --count $(SWEEP_SEEDS) --quiet

demo: build
	@for example in examples/*.py; do echo "== $$example"; $(PYTHON) $$example || exit 1; done

# The benchmark programs are outside the default build (make test skips them); CI builds them after the tests.
benchmarks: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks

bench: benchmarks
	$(BUILD_DIR)/bin/bench-conversions
	$(BUILD_DIR)/bin/bench-spatial
	$(BUILD_DIR)/bin/bench-joints
	$(PYTHON) benchmarks/python/bench_calls.py
	$(PYTHON) benchmarks/python/bench_spatial.py
	$(PYTHON) benchmarks/python/bench_se3.py
	$(BUILD_DIR)/bin/bench-math
	$(PYTHON) benchmarks/python/bench_math.py
	$(BUILD_DIR)/bin/bench-serialization
	$(BUILD_DIR)/bin/bench-dynamics
	$(BUILD_DIR)/bin/bench-crba-large
	$(PYTHON) benchmarks/python/bench_containers.py
	$(PYTHON) benchmarks/python/bench_model_archives.py
	$(PYTHON) benchmarks/python/bench_data_archives.py
	$(PYTHON) benchmarks/python/bench_mesh_archives.py
	$(PYTHON) benchmarks/python/bench_joints.py
	$(BUILD_DIR)/bin/bench-kinematics
	$(PYTHON) benchmarks/python/bench_kinematics.py
	$(PYTHON) benchmarks/python/bench_dynamics.py
	$(PYTHON) benchmarks/python/bench_call_path.py $(BUILD_DIR)/bin/bench-call-path
	$(BUILD_DIR)/bin/bench-configuration
	$(PYTHON) benchmarks/python/bench_configuration.py
	$(BUILD_DIR)/bin/bench-centroidal
	$(PYTHON) benchmarks/python/bench_centroidal.py
	$(BUILD_DIR)/bin/bench-collision-geometry
	$(BUILD_DIR)/bin/bench-mesh-loading
	$(BUILD_DIR)/bin/bench-derivatives
	$(PYTHON) benchmarks/python/bench_derivatives.py
	$(BUILD_DIR)/bin/bench-bvh
	$(BUILD_DIR)/bin/bench-narrowphase
	$(PYTHON) benchmarks/python/bench_collision_queries.py
	$(PYTHON) benchmarks/python/bench_gjk.py
	$(PYTHON) benchmarks/python/bench_mesh_obstacle.py
	$(BUILD_DIR)/bin/bench-parsers
	$(PYTHON) benchmarks/python/bench_readers.py
	$(BUILD_DIR)/bin/bench-contact-cholesky
	$(BUILD_DIR)/bin/bench-contact-solvers
	$(BUILD_DIR)/bin/bench-constraint-dynamics
	$(BUILD_DIR)/bin/bench-delassus
	$(BUILD_DIR)/bin/bench-geometry
	$(PYTHON) benchmarks/python/bench_geometry.py
	$(BUILD_DIR)/bin/bench-broadphase
	$(BUILD_DIR)/bin/bench-broadphase-managers
	$(BUILD_DIR)/bin/bench-octree

# Comparison benchmarks (benchmarks/peers/): installs the libraries they compare with when missing, builds
# the programs (outside the default build) and runs each pinned to one core, PEER_CPU (the last by default);
# then the MJCF load and crba through the module beside MuJoCo's, which skip themselves unless
# libmujoco-dev and libmujoco-samples are there.
PEER_CPU ?= $(shell echo $$(( $$(nproc) - 1 )))
bench-peers: configure
	@bash scripts/install-peer-deps.sh
	cmake -S . -B $(BUILD_DIR) -DBUILD_PEER_BENCHMARKS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target peer-benchmarks
	@for program in $(BUILD_DIR)/bin/peer-*; do echo "== $$program (core $(PEER_CPU))"; \
	  taskset -c $(PEER_CPU) $$program || exit 1; done
	$(PYTHON) benchmarks/python/bench_peers_mjcf.py
	taskset -c $(PEER_CPU) $(PYTHON) benchmarks/python/bench_peers_crba.py $(BUILD_DIR)/bin/peer-crba

# One area of them: the narrow phase and BVH queries beside libccd and Bullet.
bench-peers-narrowphase: configure
	@bash scripts/install-peer-deps.sh
	cmake -S . -B $(BUILD_DIR) -DBUILD_PEER_BENCHMARKS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target peer-narrowphase
	taskset -c $(PEER_CPU) $(BUILD_DIR)/bin/peer-narrowphase

# MJCF load time beside MuJoCo's mj_loadXML; needs libmujoco-dev and libmujoco-samples (never in CI).
bench-peers-mjcf: build
	$(PYTHON) benchmarks/python/bench_peers_mjcf.py

# Reader time against the model's size (URDF, SDF and MJCF, model and geometry), n and 10 n bodies side by side.
bench-readers: build
	$(PYTHON) benchmarks/python/bench_readers.py

# `make install PREFIX=P` installs into P (default: the configured prefix, /usr/local).
install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

# Every test under AddressSanitizer, LeakSanitizer and UBSan, in a build of its own (-O1 -g1, no forced
# inlining; see cmake/velkor-build.cmake), the tests too. At most two compile jobs: a sanitized heavy unit can
# take several GB. The build runs the test programs only to list their tests, without the leak check.
# scripts/sanitize-tests.sh first makes one fault of each kind (tests/sanitizer/) under each phase's settings
# and fails unless each is reported; then any UBSan or AddressSanitizer report fails the run, and so does every
# leak of the C++ test programs and the project's leaks in the Python tests.
SANITIZE_DIR ?= build-sanitize
SANITIZE_JOBS := $(shell j=$(JOBS); echo $$(( j < 2 ? j : 2 )))
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKOR_SANITIZE=ON -DBUILD_BENCHMARKS=OFF
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(SANITIZE_DIR) -j $(SANITIZE_JOBS)
	bash scripts/sanitize-tests.sh $(SANITIZE_DIR) $(SANITIZE_JOBS)

clean:
	rm -rf $(BUILD_DIR)
