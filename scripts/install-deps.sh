#!/usr/bin/env bash
# Installs whatever is missing: Debian packages with apt-get, npm packages with npm ci.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBS=(cmake ninja-build g++ pkg-config make
  libgtk-3-dev libwebkit2gtk-4.1-dev libepoxy-dev libboost1.81-dev libssl-dev libcurl4-openssl-dev
  nlohmann-json3-dev libfmt-dev libspdlog-dev libbrotli-dev libicu-dev libgtest-dev libgmock-dev
  xvfb xauth openbox x11-utils wmctrl xdotool webkit2gtk-driver chromium dbus dbus-x11 openssl ca-certificates
  fonts-dejavu-core fonts-liberation xclip)
command -v node >/dev/null 2>&1 || DEBS+=(nodejs npm)

# One query for all of them: one each took seconds of every start on a busy machine.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${DEBS[@]}" 2>/dev/null || true)
missing=()
for p in "${DEBS[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# npm ci only when the lock file changed since the last install.
for dir in web tests; do
  [ -f "$dir/package-lock.json" ] || continue
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
