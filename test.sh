#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, GUI, MariaDB, package).
# Extra arguments go to ctest, for example: ./test.sh -L unit
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps --if-missing
# Tests on, whatever ./run.sh chose for the same build folder.
cmake -S . -B build -G Ninja -DKVT_BUILD_TESTS=ON
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
