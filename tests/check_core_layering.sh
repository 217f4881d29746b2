#!/usr/bin/env bash
# Fails when the core library refers to any Qt or X11 symbol: core must stay
# buildable and testable without a desktop.
set -euo pipefail
archive=$1
bad=$(nm -C -u "$archive" 2>/dev/null | grep -E '\b(Q[A-Z][A-Za-z]+::|qt_|xcb_|X[A-Z][a-z]+\(|_XOPEN)' | sort -u || true)
if [ -n "$bad" ]; then
  echo "core refers to Qt or X11:"
  echo "$bad" | head -20
  exit 1
fi
echo "core is free of Qt and X11 symbols"
