#!/usr/bin/env bash
# Builds glsketch's page with emscripten (preset "web", in build-web/) and
# serves it on this machine only, at the address it prints, until Ctrl+C:
#
#   scripts/web.sh [PORT]     (default 8000)
#
# The page's files are those of the web ZIP, in build-web/page/; any static
# server serves them, and index.html opens straight from the disk as well.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $WEB_PACKAGES
port=${1:-8000}
build_web_page
echo "glsketch: open http://127.0.0.1:$port/ in a browser (Ctrl+C ends the server)" >&2
exec python3 -m http.server --bind 127.0.0.1 --directory build-web/page "$port"
