# Roots of other Debian releases, made with mmdebstrap, in which the tests run those releases' desktops
# and builds. Sourced by scripts/test (after packages.sh). A root is made once and kept in the cache
# folder; a later caller that names more packages has them added, so a second run costs nothing.
#
#   ensure_root NAME PKG...   make root NAME (trixie, sid) if it is missing, then install whatever of
#                             PKG it lacks
#   root_path NAME            where root NAME is
#
# scripts/in-root runs a command inside one.

roots_dir() {
    echo "${QUILLAMORE_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/quillamore/roots}"
}

root_path() {
    echo "$(roots_dir)/$1"
}

# The suite each root is made of, and the apt options it needs: the sid archive reached here is a frozen
# copy whose Release file is past its date.
_root_suite() {
    case "$1" in
    trixie) echo trixie ;;
    sid) echo sid ;;
    *)
        echo "no such root: $1 (trixie, sid)" >&2
        return 1
        ;;
    esac
}
_root_aptopts=(--aptopt='Acquire::Check-Valid-Until "false"' --aptopt='APT::Install-Recommends "false"')

_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_root() {
    local name=$1
    shift
    local suite dir
    suite=$(_root_suite "$name") || return 1
    dir=$(root_path "$name")
    mkdir -p "$(dirname "$dir")"
    (
        # Two callers at once make it once.
        flock 9
        if [ ! -f "$dir/.quillamore-root" ]; then
            echo "Making the $name root in $dir (about a minute)"
            _as_root rm -rf "$dir.new"
            local include
            include=$(
                IFS=,
                echo "$*"
            )
            _as_root mmdebstrap --quiet --variant=apt "${_root_aptopts[@]}" ${include:+--include="$include"} \
                "$suite" "$dir.new" || return 1
            # X display sockets are made by the server in the root; dbus-daemon wants a machine id.
            _as_root install -d -m 1777 "$dir.new/tmp/.X11-unix"
            _as_root sh -c "[ -s '$dir.new/etc/machine-id' ] || cat /proc/sys/kernel/random/uuid | tr -d - > '$dir.new/etc/machine-id'"
            _as_root touch "$dir.new/.quillamore-root"
            _as_root rm -rf "$dir"
            _as_root mv "$dir.new" "$dir"
            return 0
        fi
        local missing=() pkg
        for pkg in "$@"; do
            if ! _as_root chroot "$dir" dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null |
                grep -q 'install ok installed'; then
                missing+=("$pkg")
            fi
        done
        [ ${#missing[@]} -eq 0 ] && return 0
        echo "Installing into the $name root: ${missing[*]}"
        local opts=(-o 'Acquire::Check-Valid-Until=false' -o 'APT::Install-Recommends=false')
        "$(dirname "${BASH_SOURCE[0]}")/../in-root" "$name" -- apt-get "${opts[@]}" update -qq &&
            DEBIAN_FRONTEND=noninteractive "$(dirname "${BASH_SOURCE[0]}")/../in-root" "$name" -- \
                apt-get "${opts[@]}" install -y -qq "${missing[@]}"
    ) 9>"$dir.lock"
}
