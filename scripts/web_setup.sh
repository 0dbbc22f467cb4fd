#!/usr/bin/env bash
# Installs what the browser build needs (as root), only when something is missing: Debian's
# emscripten, the tools that build the libraries from Debian's source packages, and Debian's
# chromium for the browser test. Adds a source-package entry for the release when there is none.
set -euo pipefail
bash "$(dirname "$0")/setup.sh"
PACKAGES=(emscripten dpkg-dev tcl nodejs chromium)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0
sources=/etc/apt/sources.list.d/sniper-deb-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  # The same archive and suites as the machine's own entry, for source packages.
  uris="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)"
  suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  echo "web-setup: adding a deb-src entry ($sources)"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n' \
    "${uris:-http://deb.debian.org/debian}" "$suite" "$suite" \
    /usr/share/keyrings/debian-archive-keyring.gpg | $SUDO tee "$sources" >/dev/null
  $SUDO apt-get update -qq
  updated=1
fi
missing=()
for p in "${PACKAGES[@]}"; do
  # Node may come from elsewhere than Debian; any working node will do.
  [ "$p" = nodejs ] && command -v node >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web-setup: installing ${missing[*]}"
  [ "$updated" = 1 ] || $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
