# Sourced by the tests of scripts (tests/*_test.sh): a scratch folder that
# goes when the test ends, failures counted by `fail`, and `stand_in NAME`,
# which makes its standard input the program $scratch/bin/NAME.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
stand_in() {
  mkdir -p "$scratch/bin"
  cat >"$scratch/bin/$1"
  chmod +x "$scratch/bin/$1"
}
