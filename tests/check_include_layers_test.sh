#!/usr/bin/env bash
# The layering check, run on a small tree with one wrong include of each kind
# beside allowed ones, must fail and name exactly the wrong ones.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixture=$here/fixtures/include_layers
out=$("$here/check_include_layers.sh" "$fixture")
if [ $? -eq 0 ]; then
  echo "the check passed a tree with wrong includes:"
  echo "$out"
  exit 1
fi
diff -u "$fixture/expected.txt" <(echo "$out") && echo "the check names every wrong include and only those"
