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
# follow, then builds it; arguments after --target name the targets to build (all when absent).
kesto_build() {
    local src=$1 dir=$2
    shift 2
    local configure=() targets=()
    while (($#)); do
        if [[ $1 == --target ]]; then
            shift
            targets=(--target "$@")
            break
        fi
        configure+=("$1")
        shift
    done
    cmake -S "$src" -B "$dir" -G Ninja "${configure[@]}"
    cmake --build "$dir" -j "$KESTO_JOBS" "${targets[@]}"
}

# Runs the command that follows in the folder $1.
kesto_in() {
    (cd "$1" && shift && "$@")
}

# Runs the command that follows as the stage $1 and notes its wall and CPU time (user + system,
# children included), printed by kesto_stage_summary.
KESTO_STAGES=()
kesto_stage() {
    local name=$1 start=$EPOCHREALTIME before after
    shift
    before=$(kesto_cpu_seconds)
    "$@"
    after=$(kesto_cpu_seconds)
    KESTO_STAGES+=("$(awk -v n="$name" -v s="$start" -v e="$EPOCHREALTIME" -v b="$before" -v a="$after" \
        'BEGIN { printf "%-11s %6.2f min wall %7.2f min CPU", n, (e - s) / 60, (a - b) / 60 }')")
}

# CPU seconds (user + system) of this shell's finished children so far (/proc/<pid>/stat fields
# cutime and cstime, in clock ticks).
kesto_cpu_seconds() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($14 + $15) / hz }' "/proc/$$/stat"
}

kesto_stage_summary() {
    local line
    echo "Stage        wall time        CPU time (-j $KESTO_JOBS)"
    for line in "${KESTO_STAGES[@]}"; do
        echo "$line"
    done
}
