#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, when any is missing.
# Sourced by ./run and ./test.
vorlan_packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev
                 libbenchmark-dev xvfb xauth xdotool clang clang-format
                 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-matplotlib
                 python3-pytest jupyter-nbconvert python3-ipykernel)
# Breeding beasts (python3 -m vorlan.evolve): the evolutionary operators and the workers.
vorlan_packages+=(python3-deap python3-distributed)
vorlan_missing=()
for p in "${vorlan_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || vorlan_missing+=("$p")
done
if [ ${#vorlan_missing[@]} -gt 0 ]; then
  echo "Installing: ${vorlan_missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${vorlan_missing[@]}"
fi
