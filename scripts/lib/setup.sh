# Shared set-up for scripts/run, scripts/test and the helper scripts.
# Sourced, not run. Installs missing Debian packages and builds the project.

ORSTUL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Debian packages the build, the tests and the screenshots need.
ORSTUL_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  # tulvar's plot, its SVG export, and the Qt Charts view the plot bench
  # measures it against (Qt Charts' CMake files need Qt OpenGL's, which its
  # package does not bring).
  libqcustomplot-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-apps xdotool imagemagick fonts-dejavu-core
  desktop-file-utils
  gputils gpsim gpsim-dev libglib2.0-dev
)

orstul_missing_packages() {
  local pkg missing=()
  for pkg in "${ORSTUL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[@]}"
}

# Installs whatever is missing; runs apt-get update only when something is.
orstul_ensure_packages() {
  local missing
  missing=$(orstul_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing missing packages: $missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# orstul_build DIR BUILD_TYPE [extra cmake args...]: configure once, then build incrementally.
# The extra arguments are given again on every later run, so an option such as
# ORSTUL_SANITIZE holds in a build folder made before it was named.
orstul_build() {
  local dir=$1 type=$2
  shift 2
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ORSTUL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
  else
    cmake "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" --parallel "$(nproc)"
}
