#!/usr/bin/env bash
# Installs the Debian packages that building and playing need (with --tests, also what the
# test suite needs; with --web, what the web page's build and test need), when any is
# missing; does nothing when everything is found already.
# Usage: install-deps.sh [--tests|--web]
set -euo pipefail
source "$(dirname "$0")/deps.sh"

needs=("${LUMARC_BUILD_NEEDS[@]}")
case ${1:-} in
  --tests) needs+=("${LUMARC_TEST_NEEDS[@]}") ;;
  --web) needs+=("${LUMARC_WEB_NEEDS[@]}") ;;
  "") ;;
  *)
    echo "Usage: $0 [--tests|--web]" >&2
    exit 2
    ;;
esac

mapfile -t missing < <(missing_packages "${needs[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  have_command sudo && sudo=(sudo)
fi
if ! have_command apt-get || { [ "$(id -u)" -ne 0 ] && [ ${#sudo[@]} -eq 0 ]; }; then
  echo "Missing, and cannot install here: please install the packages ${missing[*]} (Debian names)" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
