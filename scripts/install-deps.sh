#!/usr/bin/env bash
# Installs the Debian packages Lumora needs. Checks first, so a machine that
# already has everything pays only for a few dpkg queries.
set -euo pipefail

# CI pins clang 14 (bookworm's): the sanitizer and fuzzer runtimes come with
# libclang-rt-14-dev, which clang only recommends, their stack traces are
# symbolized by llvm-14's llvm-symbolizer, and the tree is formatted
# with clang-format 14 (see CLANG_FORMAT_MAJOR in the Makefile). xvfb, xauth
# and xdotool let CI start the real program on an X server of its own;
# desktop-file-validate and appstreamcli check the installed desktop files.
# The reading faces (kai, serif, sans) and Qt's own translations are
# runtime needs of the program, not only of the build; so is libqt6svg6,
# whose icon engine and image plugin draw the toolbar pictures and render
# the program icon. ccache lets the builds of one CI run (and of several
# checkouts) share what they compile. Reading aloud speaks through Qt's
# text-to-speech module and its speechd plugin to speech-dispatcher with
# espeak-ng's Mandarin voice; its test plays into a PulseAudio null sink
# (pulseaudio, with pactl and parec from pulseaudio-utils), so it needs no
# sound card. libopencc-dev is OpenCC's library and dictionaries
# (libopencc1.1 and libopencc-data at run time), for the 简繁 view; opencc is
# its command, which the tests compare the view with.
# The sync keeps its password in the
# desktop keyring through QtKeychain (qtkeychain-qt6-dev, libqt6keychain1 at
# run time); its tests run a real WebDAV server (apache2 with mod_dav and
# mod_ssl, htpasswd from apache2-utils, certificates made with openssl) and
# one test asks a real keyring (gnome-keyring in a private dbus session).
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  clang clang-14 libclang-rt-14-dev llvm-14 clang-format-14
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6svg6
  libgl-dev
  libpugixml-dev libminizip-dev zlib1g-dev libcurl4-openssl-dev libsodium-dev
  libopencc-dev opencc
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-noto-cjk fonts-lxgw-wenkai qt6-translations-l10n
  python3 xvfb xauth xdotool
  desktop-file-utils appstream
  qt6-speech-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  pulseaudio pulseaudio-utils
  qtkeychain-qt6-dev libqt6keychain1 apache2 apache2-utils openssl
  gnome-keyring dbus dbus-x11 libsecret-tools
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
