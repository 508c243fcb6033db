#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need.
# Every file in scripts/packages/ lists packages, one per line ('#' starts a comment).
# Only missing packages are installed; apt-get update runs only when something is missing.
# With lists named on the command line (a benchmark's references in
# scripts/packages/bench/), only those are installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

lists=("$@")
if [[ ${#lists[@]} -eq 0 ]]; then lists=("$here"/packages/*.txt); fi
mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
