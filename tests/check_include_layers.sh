#!/usr/bin/env bash
# Fails on an include that runs against the folder order in src/LAYERS:
# subsystems depend downwards only, so that each can be built and tested on
# top of the ones below it and a shared record has one obvious home.
#
#   core code (src/<folder>/, outside views/) includes its own folder and the
#     folders listed before it; never a view, never a platform backend;
#   views (src/<folder>/views/) include any listed folder;
#   platform backends (src/platform/<backend>/) include platform/, their own
#     backend and logging/, nothing else;
#   app/ includes everything;
#   every folder under src/ must be listed, so a new one is placed on purpose.
#
# Usage: check_include_layers.sh <checkout>   (the folder that holds src/)
set -euo pipefail
export LC_ALL=C
cd "$1"
order=src/LAYERS
backends='^platform/(sim|x11|qt)/'

declare -A rank=()
n=0
while IFS= read -r line; do
  name=${line%%#*}
  name=${name//[[:space:]]/}
  [ -n "$name" ] || continue
  rank[$name]=$n
  n=$((n + 1))
done <"$order"

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

for dir in src/*/; do
  folder=$(basename "$dir")
  [ -n "${rank[$folder]+x}" ] || fail "src/$folder/: folder is not placed in $order"
done

# Folds "." and ".." out of a relative path, as realpath would, without a
# process per include: the tree has thousands of them.
normalise() {
  local part out=() IFS=/
  for part in $1; do
    case $part in
      '' | .) ;;
      ..) if [ ${#out[@]} -gt 0 ] && [ "${out[-1]}" != .. ]; then unset 'out[-1]'; else out+=(..); fi ;;
      *) out+=("$part") ;;
    esac
  done
  normalised="${out[*]}"
}

# One grep over every file, in name order: a process per file cost most of
# the check's time.
mapfile -t files < <(find src -mindepth 2 -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) | sort)
while IFS=: read -r file lineno text; do
  rel=${file#src/}
  folder=${rel%%/*}
  [ -n "${rank[$folder]+x}" ] || continue  # reported above
  kind=core
  if [ "$folder" = app ]; then
    continue
  elif [[ $rel == */views/* ]]; then
    kind=view
  elif [[ $rel =~ $backends ]]; then
    kind=backend
  fi
  path=${text#*\"}
  path=${path%%\"*}
  # A quoted include is looked up beside the including file first.
  if [ -f "${file%/*}/$path" ]; then
    normalise "${rel%/*}/$path"
    target=$normalised
  else
    target=$path
  fi
  tfolder=${target%%/*}
  if [ -z "${rank[$tfolder]+x}" ]; then
    # Not one of ours unless src/ has such a folder.
    [ "$tfolder" != "$target" ] && [ -d "src/$tfolder" ] &&
      fail "$file:$lineno: includes \"$path\": folder $tfolder/ is not placed in $order"
    continue
  fi
  case $kind in
    view) ;;
    backend)
      own=${rel#platform/}
      own=${own%%/*}
      if [[ $target =~ $backends ]]; then
        [[ $target == platform/$own/* ]] ||
          fail "$file:$lineno: includes \"$path\": a platform backend may include only platform/, its own backend and logging/"
      elif [ "$tfolder" != platform ] && [ "$tfolder" != logging ]; then
        fail "$file:$lineno: includes \"$path\": a platform backend may include only platform/, its own backend and logging/"
      fi
      ;;
    core)
      if [[ $target == */views/* ]]; then
        fail "$file:$lineno: includes \"$path\": core code may not include a view"
      elif [[ $target =~ $backends ]]; then
        fail "$file:$lineno: includes \"$path\": core code may not include a platform backend"
      elif [ "${rank[$tfolder]}" -gt "${rank[$folder]}" ]; then
        fail "$file:$lineno: includes \"$path\": $folder/ may not include $tfolder/, which comes after it in $order"
      fi
      ;;
  esac
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${files[@]}" || true)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) against the folder order in $order"
  exit 1
fi
echo "every include follows the folder order in $order"
