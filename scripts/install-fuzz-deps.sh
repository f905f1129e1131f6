#!/usr/bin/env bash
# Installs clang (libFuzzer comes with it) for `make fuzz`, when missing.
exec "$(dirname "$0")/install-deps.sh" clang libclang-rt-14-dev
