# Sourced by ./run, ./test and .ci/run: makes sure the Debian packages the build needs are installed.
# As root, installs what is missing; otherwise prints the apt line and stops.
# fonts-symbola draws the control pictures (U+2400-U+2421) that stand for control characters in names: no
# other font of a Debian install has them, and without it a line feed, a tab and a carriage return all
# draw as the same box. xdg-utils gives Share its one service, "Email" (xdg-email).

TOVRA_PACKAGES=(build-essential cmake ninja-build pkg-config ccache clang clang-format libclang-rt-14-dev lld
    qt6-base-dev qt6-base-dev-tools
    libglib2.0-dev shared-mime-info liblua5.4-dev libarchive-dev libarchive-tools libvterm-dev libicu-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libgl-dev python3 libcanberra-dev
    libfontconfig-dev libxkbcommon-dev libxkbcommon-x11-dev x11-xkb-utils xdotool libqt6svg6 desktop-file-utils adwaita-icon-theme locales
    fonts-symbola xdg-utils)

tovra_ensure_packages() {
    local missing=()
    local package
    for package in "${TOVRA_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local line="DEBIAN_FRONTEND=noninteractive apt-get install -y ${TOVRA_PACKAGES[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}" >&2
        echo "Install them as root with:" >&2
        echo "  apt-get update && $line" >&2
        exit 1
    fi
    echo "Installing missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${TOVRA_PACKAGES[@]}"
}

# tovra_ensure_locale LANGUAGE.CHARSET…: makes each locale (tr_TR.UTF-8, tr_TR.ISO-8859-9) from Debian's
# locale sources (package locales) unless the system has it already. Needs root where one is missing.
tovra_ensure_locale() {
    local name normalised
    for name in "$@"; do
        # locale -a lists a character set in lower case without punctuation (tr_TR.iso88599).
        normalised="${name%%.*}.$(echo "${name#*.}" | tr -d -- '-_' | tr '[:upper:]' '[:lower:]')"
        if ! locale -a 2>/dev/null | grep -qx "$normalised"; then
            localedef -i "${name%%.*}" -f "${name#*.}" "$name"
        fi
    done
}
