#!/usr/bin/env bash
# Installs the editors bench/peer_editors.py measures beside Wrenfold, only when missing: they are
# never needed to build or test, so scripts/setup leaves them out. Debian's apostrophe does not
# start without python3-chardet, which it fails to depend on; dbus-run-session gives the peers the
# session bus their single-instance windows need.
set -euo pipefail
packages=(gnome-text-editor apostrophe python3-chardet dbus-daemon)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "peers_setup: installing ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
