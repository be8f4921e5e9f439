# Debian packages the build, the tests and the test desk need; sourced by scripts/run and scripts/test.

build_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev qt6-tools-dev qt6-l10n-tools
    libxcb1-dev libxcb-randr0-dev libxcb-dpms0-dev libxcb-ewmh-dev libxcb-icccm4-dev
    dpkg-dev file
)
test_packages=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev clang-format
    clang libclang-rt-14-dev
    xserver-xorg-core xserver-xorg-video-dummy openbox tint2 x11-apps x11-xserver-utils xdotool
    dbus dbus-x11 imagemagick desktop-file-utils appstream
    icewm fluxbox xcompmgr gtk-3-examples xterm
    groff-base zsh lintian python3
    mmdebstrap
)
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
