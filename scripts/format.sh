#!/usr/bin/env bash
# Formats the project's C++ sources with the root .clang-format (generated and third-party files excluded).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | grep -v '^resources/generated/' | xargs clang-format -i
