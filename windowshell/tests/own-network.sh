#!/usr/bin/env bash
# Runs a command in a network namespace of its own where the system grants one, so the stand-in
# can take the page's built-in backend address even while another server on this machine holds
# it. Without that right the command runs as it is, and the address must be free.
if unshare --net true 2>/dev/null && command -v ip >/dev/null; then
  exec unshare --net bash -c 'ip link set lo up && exec "$@"' own-network "$@"
fi
echo "own-network: no network namespace here; running on the machine's own loopback" >&2
exec "$@"
