#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, and nothing twice: packages
# that are already there are not asked for again.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config make git openssl ca-certificates patch
  # back-end libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libcurl4-openssl-dev libboost-dev
  libboost-system-dev libsecret-1-dev libbrotli-dev libgtest-dev libgmock-dev libicu-dev
  # the full-text index of notes (SQLite with FTS5)
  libsqlite3-dev
  # desktop and page tests
  xvfb xauth dbus webkit2gtk-driver chromium poppler-utils libxtst-dev fd-find ripgrep xlsx2csv fzf
  # the git tests build a Korean locale of their own (localedef's sources)
  locales
  # pull requests on GitHub (the tests run it logged in nowhere); glab is not in Debian
  gh
  # personal data from the desktop's own store (Evolution Data Server: calendars, task lists,
  # address books); its tests start its factories on a private bus. xdotool answers the consent
  # question in the desktop case.
  evolution-data-server libecal2.0-dev libebook1.2-dev libedataserver1.2-dev xdotool
  # a second client of that store in the desktop case (GObject introspection from Python)
  python3-gi gir1.2-ecal-2.0 gir1.2-ebook-1.2 gir1.2-edataserver-1.2
  # mail from Maildir folders (GMime 3; HTML read by libxml2), drafts handed to the mail program
  # with xdg-email; desktop notifications through libnotify
  libgmime-3.0-dev libxml2-dev xdg-utils libnotify-dev
  # the credential tests: a private keyring daemon, and a keyring client to look in it
  gnome-keyring libsecret-tools
  # ssh sessions logging in with a saved password: the client, and a server on the loopback
  # address for the tests (started by the test itself, never as a system service)
  openssh-client openssh-server
  # serving the static export to a browser beside the local bridge
  python3
  # fonts: Korean and Japanese must render, and emoji in notes draw in colour (not as boxes)
  fonts-noto-cjk fonts-inter fonts-noto-color-emoji
  # the terminal's faces: DejaVu Sans Mono, with Noto Sans Mono CJK (above) for Hangul and kana
  fonts-dejavu-core
  # the code editor's monospace face
  fonts-jetbrains-mono
  # Hangul typed into the terminal through a real input method: the IBus daemon, its Hangul
  # engine and its GTK 3 module (the desktop case starts its own daemon on the test's bus)
  ibus ibus-hangul ibus-gtk3
  # the island: outside clicks from XInput2 raw events, its place on Wayland through the
  # layer-shell protocol; its desktop checks run under a window manager and read the windows'
  # properties
  libxi-dev libgtk-layer-shell-dev openbox x11-utils
  # speech: the system recogniser (PocketSphinx with its US English model, in process; its
  # command-line program for the benchmark), the audio converters, and espeak-ng, which speaks the
  # tests' recordings
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx pocketsphinx-en-us ffmpeg sox espeak-ng
  # voice notes: WebKit records through GStreamer's transcoding bin and needs an AAC encoder for
  # the one type it records on this GStreamer (audio/mp4); both come with the "bad" plugins
  gstreamer1.0-plugins-bad
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Node.js 20 or later with npm is needed for the front end; none was found on PATH" >&2
  exit 1
fi
major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$major" -lt 20 ]; then
  echo "Node.js 20 or later is needed for the front end; found $(node --version)" >&2
  exit 1
fi
