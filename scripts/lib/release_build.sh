# The Release build of the program that users run, in build/release.
# Sourced by scripts/setup and scripts/record-demonstrations.

# Configures and builds it, and prints where the program is. Called in a
# command substitution, where errexit does not reach: each step is chained.
quorvale_build_release() {
  local root=$1
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQUORVALE_BUILD_TESTS=OFF -DQUORVALE_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$root/build/release" --target quorvale -j "$(quorvale_jobs)" >&2 &&
    echo "$root/build/release/quorvale"
}
