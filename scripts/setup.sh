#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, when it is
# missing: the compilers (clang with its libFuzzer runtime for the fuzz
# targets), the build tools and the test libraries, git (the revision in
# --version), the manual-page tools the tests lint the pages with, the
# FTN mailer and tosser that the three-node test of the wall across boards
# runs, and Chromium with zlib for the check of the wall's web page in a
# real browser.
set -euo pipefail
packages=(cmake g++ make ninja-build pkg-config clang libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
          git groff-base mandoc man-db binkd crashmail chromium zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
