#!/usr/bin/env bash
# Drives build/web/page (scripts/web.sh builds it) in Debian's headless chromium as a phone, through
# the DevTools protocol (puppeteer-core from the npm registry, installed into build/web/npm; it
# downloads no browser). Serves the page on a free loopback port for the walk and stops it after.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
[ -f build/web/page/index.html ] || { echo "web-browser: no page; run scripts/web.sh first" >&2; exit 1; }
chromium="${SG_CHROMIUM:-$(command -v chromium || true)}"
[ -n "$chromium" ] || { echo "web-browser: no chromium (scripts/web_setup.sh installs Debian's)" >&2; exit 1; }
npm_dir=build/web/npm
if [ ! -d "$npm_dir/node_modules/puppeteer-core" ]; then
  mkdir -p "$npm_dir"
  cp scripts/web_browser/package.json "$npm_dir/"
  (cd "$npm_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --loglevel=error >/dev/null)
fi
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/page >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
NODE_PATH="$root/$npm_dir/node_modules" timeout 300 node scripts/web_browser/walk.js \
  "http://127.0.0.1:$port/" "$chromium" build/web/level1.png
