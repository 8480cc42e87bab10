# Debian packages the build, the app and the tests need (sourced by the other scripts).
HV_PACKAGES="cmake ninja-build g++ pkg-config \
  qt6-base-dev qt6-websockets-dev qt6-webengine-dev qt6-multimedia-dev qt6-httpserver-dev \
  qtkeychain-qt6-dev libsecret-1-dev libtag1-dev qcoro-qt6-dev \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav \
  ffmpeg lame lld chromium fonts-noto-cjk fonts-noto-mono fonts-noto-color-emoji qt6-translations-l10n xvfb dbus gnome-keyring desktop-file-utils"

# Installs only what is missing: no apt call when everything is present.
hv_install_packages() {
  # shellcheck disable=SC2086
  if dpkg -s $HV_PACKAGES >/dev/null 2>&1; then
    return 0
  fi
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing the missing Debian packages (apt-get, quietly)..." >&2
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $HV_PACKAGES >/dev/null
}

# hv_build [DIR [TARGET]]: configures and builds the tree in DIR (build/ unless named) as HV_BUILD_TYPE,
# with HV_CMAKE_ARGS added, through ccache when it is there; only TARGET when one is named.
hv_build() {
  local dir="$HV_ROOT/${1:-build}" launcher=""
  command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  # shellcheck disable=SC2086
  cmake -S "$HV_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${HV_BUILD_TYPE:-Debug}" $launcher ${HV_CMAKE_ARGS:-} >/dev/null
  cmake --build "$dir" ${HV_JOBS:+-j "$HV_JOBS"} ${2:+--target "$2"}
}
