#!/usr/bin/env bash
# Installs the Debian packages the build needs (only the missing ones), then
# configures and builds into build/. Sourced by ./play and ./test.
set -euo pipefail

PILEUP_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libbullet-dev
  libsdl2-dev
  libopenal-dev
  libgles-dev libegl-dev libgl1-mesa-dri
  libglm-dev
  libtinygltf-dev
  nlohmann-json3-dev
  libstb-dev libxxhash-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
)

# One line per step, so a first run that installs and builds for minutes says what it is doing.
pileup_step() {
  echo "pileup: $*" >&2
}

# Ninja's "[n/N] Building ..." lines become a progress line (rewritten in place on a terminal,
# every tenth otherwise); anything else it prints (warnings, errors) passes straight through.
pileup_progress() {
  local tty=0
  if [ -t 2 ]; then tty=1; fi
  awk -v tty="$tty" '
    /^\[[0-9]+\/[0-9]+\]/ {
      split(substr($1, 2, length($1) - 2), p, "/")
      if (p[1] == 0) next # ninja re-checking its globs, not a build step
      pct = int(100 * p[1] / p[2])
      if (tty) { printf "\rpileup:   building %d of %d (%d%%)", p[1], p[2], pct > "/dev/stderr" }
      else if (pct >= next_pct || p[1] == p[2]) {
        printf "pileup:   building %d of %d (%d%%)\n", p[1], p[2], pct > "/dev/stderr"
        next_pct = pct - pct % 10 + 10
      }
      fflush("/dev/stderr"); shown = 1; next
    }
    /^ninja: no work to do/ { next }
    { if (tty && shown) { printf "\n" > "/dev/stderr"; shown = 0 } print > "/dev/stderr"; fflush("/dev/stderr") }
    END { if (tty && shown) printf "\n" > "/dev/stderr" }'
}

pileup_install_packages() {
  local missing=()
  local p
  for p in "${PILEUP_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  pileup_step "installing ${#missing[@]} Debian packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  pileup_step "updating the package lists"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  pileup_step "installing (this takes a minute or two)"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

pileup_build() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  local jobs
  jobs="$(nproc 2>/dev/null || echo 2)"
  if [ ! -f "$root/build/build.ninja" ]; then
    pileup_step "configuring the build in build/"
  fi
  mkdir -p "$root/build"
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$root/build/configure.log" 2>&1 ||
    { cat "$root/build/configure.log" >&2; return 1; }
  pileup_step "building with $jobs jobs (the game, its content, tools and tests; minutes the first time)"
  cmake --build "$root/build" --parallel "$jobs" | pileup_progress
  local rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ]; then
    pileup_step "the build failed (messages above)"
    return "$rc"
  fi
}
