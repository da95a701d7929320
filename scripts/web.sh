#!/usr/bin/env bash
# The web page: demo and palview in the browser.
#   bash scripts/web.sh build    builds it into build/web/web (index.html, and lumarc.html,
#                                the single file that opens from file://)
#   bash scripts/web.sh serve    builds it and serves it on http://127.0.0.1:${PORT:-8000}/
#   bash scripts/web.sh test [FILE.test.js]...
#                                builds it and the native programs, and runs the tests of
#                                tests/web (or those named) against the native headless
#                                host: the page's module under Node (node.test.js) and the
#                                page in headless Chromium (page.test.js)
set -euo pipefail
cd "$(dirname "$0")/.."

page_dir=build/web/web

build() {
  bash scripts/install-deps.sh --web
  cmake --preset web >/dev/null
  cmake --build --preset web
}

case "${1:-}" in
  build)
    build
    echo "The page is in ${page_dir}: index.html, and lumarc.html as one file"
    ;;
  serve)
    build
    port=${PORT:-8000}
    echo "Serving the page on http://127.0.0.1:${port}/ (Ctrl+C stops)"
    exec python3 -m http.server --bind 127.0.0.1 --directory "${page_dir}" "${port}"
    ;;
  test)
    build
    native=$(realpath -m "${LUMARC_NATIVE_BUILD:-build/default}")
    if [ ! -x "${native}/demo/demo" ] || [ ! -x "${native}/palview/palview" ]; then
      cmake --preset default -B "${native}" >/dev/null
      cmake --build "${native}" --target demo palview
    fi
    page=$(realpath "${page_dir}")
    cd tests/web
    npm ci --no-audit --no-fund
    LUMARC_PAGE_DIR="${page}" LUMARC_NATIVE_BUILD="${native}" node --test "${@:2}"
    ;;
  *)
    echo "usage: bash scripts/web.sh build|serve|test [FILE.test.js]..." >&2
    exit 2
    ;;
esac
