#!/bin/sh
# Installs the Debian packages the build, the game and the tests need.
# Idempotent: does nothing when everything is already there.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config libsdl2-dev libegl-dev libgl-dev \
libgl1-mesa-dri libegl-mesa0 libepoxy-dev libopenal-dev libboost-dev \
libboost-python-dev libboost-stacktrace-dev libpython3.11-dev python3.11 \
libimgui-dev libstb-dev libgtest-dev libbenchmark-dev doxygen xvfb xauth sox zip clang-format python3-pil \
nlohmann-json3-dev libsndfile1-dev fonts-dejavu-core clang libclang-rt-14-dev \
libbox2d-dev libbullet-dev libboost-graph-dev ccache lld"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" != "0" ]; then
    SUDO="sudo"
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
