# Debian packages the build, the tests and the test desk need; sourced by scripts/run and scripts/test.

build_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev qt6-tools-dev qt6-l10n-tools
    libxcb1-dev libxcb-randr0-dev libxcb-dpms0-dev libxcb-ewmh-dev libxcb-icccm4-dev
    dpkg-dev file
)
test_packages=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang libclang-rt-dev
    xserver-xorg-core xserver-xorg-video-dummy openbox tint2 x11-apps x11-xserver-utils xdotool
    dbus dbus-x11 imagemagick desktop-file-utils appstream
    icewm fluxbox xcompmgr gtk-3-examples xterm
    groff-base zsh lintian python3
    mmdebstrap
)
# Every release from Debian 12 to sid has these under these names. xprop comes only with x11-utils, which
# nothing else pulls in without recommended packages; gdbus, which the bus tests call as a script would,
# came only with GNOME Shell. The format check runs one clang-format major, so its verdict is the same on
# every release.
clang_format=clang-format-19
test_packages+=(x11-utils libglib2.0-bin "$clang_format")
# The builds scripts/test makes in the roots of newer releases: the program with its tests and benchmarks,
# and what the unit label runs besides the tests (the format, metainfo, launcher entry and manual checks).
root_build_packages=(
    "${build_packages[@]}" libgtest-dev libgmock-dev googletest libbenchmark-dev
    "$clang_format" appstream desktop-file-utils groff-base fonts-dejavu-core
)
# The package built and installed in a root, and checked there as that release checks one.
root_package_packages=("${build_packages[@]}" lintian appstream)

# The GNOME test desk (tests/gnome): a headless GNOME Shell on Wayland with Xwayland, our extension loaded,
# and a native Wayland and an X11 client to place. scripts/test brings it in; scripts/run does not need it.
gnome_packages=(
    gnome-shell xwayland dbus gtk-3-examples xterm
)
# The same in the roots of Debian 13 (GNOME 48) and sid (GNOME 51), for the tests labelled gnome48 and
# gnome51 (scripts/lib/roots.sh makes the roots).
gnome_root_packages=("${gnome_packages[@]}")

# The KWin test desk (tests/kwin): headless KWin 6 with Xwayland, its output tool, the same two clients,
# and libei with Python for the tests' drags through KWin's input, in the Debian 13 root that
# scripts/lib/roots.sh makes (KWin 6 is not in Debian 12).
kwin_root_packages=(
    kwin-wayland kwin-common xwayland libkscreen-bin qt6-wayland qdbus-qt6 dbus gtk-3-examples xterm
    libei1 python3
)

# Fails naming the first of the commands that is not on PATH, so that a tool that is missing is not taken
# for a program that did not start.
require_commands() {
    local command
    for command in "$@"; do
        if ! command -v "$command" >/dev/null 2>&1; then
            echo "$command is not installed" >&2
            return 1
        fi
    done
}

# Installs whichever of the named packages are missing; leaves apt alone when all are present.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
