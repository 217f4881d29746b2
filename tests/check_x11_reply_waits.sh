#!/usr/bin/env bash
# Fails when the X11 backend waits for a reply other than through
# X11Connection::reply or ::check. A wait reads the events sent before the
# reply into xcb's queue, where the descriptor the event loop watches no
# longer shows them; those two ask the loop for a pass, and a key press is
# acted on at once instead of waiting for the next event from anywhere.
# The clipboard reader is left out: it waits on a connection of its own, on
# a task, which no event loop watches.
set -euo pipefail
src=$1/src/platform/x11
# A reply function is xcb_<request>_reply; xcb_*_from_reply only parses one.
bad=$(grep -nP '\bxcb_\w+(?<!_from)_reply\s*\(|\bxcb_request_check\s*\(|\bxcb_wait_for_reply(64)?\s*\(' \
        "$src"/*.cpp "$src"/*.h | grep -vE "^$src/(x11_connection\.(cpp|h)|x11_clipboard_reader\.cpp):" || true)
if [ -n "$bad" ]; then
  echo "waits for a reply outside X11Connection::reply and ::check:"
  echo "$bad"
  exit 1
fi
echo "every reply wait in the X11 backend goes through X11Connection"
