#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, MariaDB).
# Extra arguments go to ctest, for example: ./test.sh -L unit
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps --if-missing
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
