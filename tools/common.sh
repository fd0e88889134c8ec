# Shared set-up for the tools/ scripts: package installation and build helpers.
# Sourced, not run.

KESTO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KESTO_JOBS=${KESTO_JOBS:-$(nproc)}

# Installs every package of the list $1 (tools/packages.txt when not given) that is not
# installed yet.
kesto_install_packages() {
    local list=${1:-$KESTO_ROOT/tools/packages.txt}
    local missing=()
    local pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed"; then
            missing+=("$pkg")
        fi
    done < "$list"
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Configures the source tree $1 into the build directory $2 with the CMake arguments that
# follow, then builds it.
kesto_build() {
    local src=$1 dir=$2
    shift 2
    cmake -S "$src" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$KESTO_JOBS"
}
