#!/usr/bin/env bash
# Builds the graph database engine (LadybugDB) from the C++ source shipped in the pinned npm
# package, once, into a cache outside the work tree. Later builds and CI runs on the same
# machine reuse the cache. Prints the cache folder (holding include/ and lib/) on stdout.
# include/ holds the C header and, in include/cpp/, the engine's C++ headers (its src/include),
# taken from the same package; a cache made before the C++ headers were kept gains them here
# without rebuilding the engine.
# Our patches to the engine's source (setup/lbug/*.patch) are applied before the build, with no
# fuzz, so a patch whose lines have moved fails the build; they are part of the cache's key.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lock="$here/lbug/package-lock.json"
version=$(node -e 'console.log(require(process.argv[1]).packages["node_modules/lbug"].version)' "$lock")
integrity=$(node -e 'console.log(require(process.argv[1]).packages["node_modules/lbug"].integrity)' "$lock")

flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHELL=FALSE -DBUILD_TESTS=FALSE
       -DBUILD_EXTENSION_TESTS=FALSE -DBUILD_EXTENSIONS= -DBUILD_SINGLE_FILE_HEADER=FALSE
       -DBUILD_BENCHMARK=FALSE -DBUILD_EXAMPLES=FALSE -DBUILD_JAVA=FALSE -DBUILD_NODEJS=FALSE
       -DBUILD_PYTHON=FALSE -DAUTO_UPDATE_GRAMMAR=FALSE -DENABLE_BACKTRACES=FALSE
       -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
patches=("$here"/lbug/*.patch)
key=$(printf '%s\n' "$version" "$integrity" "$(g++ -dumpfullversion)" "${flags[@]}" "$(cat "${patches[@]}")" |
      sha256sum | cut -c1-16)
cache_root=${ORVANE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane}
prefix="$cache_root/lbug-$version-$key"

headers_done() { [ -f "$1/include/cpp/.complete" ]; }

if [ -f "$prefix/.complete" ] && headers_done "$prefix"; then
  echo "$prefix"
  exit 0
fi

work="$cache_root/lbug-build-$version-$key"
mkdir -p "$work"
exec 9>"$work/.lock"
flock 9
if [ -f "$prefix/.complete" ] && headers_done "$prefix"; then echo "$prefix"; exit 0; fi

log="$work/build.log"
tarball="$work/lbug-$version.tgz"
# The pinned package, fetched once and checked against the lock file's integrity.
fetch_package() {
  if [ ! -f "$tarball" ]; then
    (cd "$work" && npm pack "lbug@$version" --silent >/dev/null)
  fi
  local actual
  actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$actual" != "$integrity" ]; then
    rm -f "$tarball"
    echo "graph engine: the downloaded package does not match the pinned integrity" >&2
    exit 1
  fi
}

# Copies the engine's C++ headers into $1/include/cpp and checks that the public header compiles
# on its own (nothing outside that folder needed).
install_headers() {
  local dest="$1/include/cpp" tmp="$1/include/cpp.tmp"
  rm -rf "$tmp" && mkdir -p "$tmp"
  tar -xzf "$tarball" -C "$tmp" --strip-components=4 package/lbug-source/src/include
  if ! printf '#include "main/lbug.h"\nint main() { lbug::main::SystemConfig config; return config.readOnly; }\n' |
      g++ -std=c++20 -fsyntax-only -I"$tmp" -x c++ - >>"$log" 2>&1; then
    rm -rf "$tmp"
    echo "graph engine: its C++ headers do not compile on their own (log: $log)" >&2
    exit 1
  fi
  touch "$tmp/.complete"
  rm -rf "$dest" && mv "$tmp" "$dest"
}

if [ -f "$prefix/.complete" ]; then
  echo "graph engine $version: adding its C++ headers to $prefix" >&2
  fetch_package
  install_headers "$prefix"
  echo "$prefix"
  exit 0
fi

echo "graph engine $version: building once into $prefix (log: $log); this takes a while" >&2
fetch_package
src="$work/src"
if [ ! -f "$src/.unpacked" ]; then
  rm -rf "$src" && mkdir -p "$src"
  tar -xzf "$tarball" -C "$src" --strip-components=2 package/lbug-source
  for p in "${patches[@]}"; do
    if ! patch -d "$src" -p1 --fuzz=0 --forward --quiet <"$p" >>"$log" 2>&1; then
      rm -rf "$src"
      echo "graph engine: the patch $(basename "$p") no longer applies to lbug $version (log: $log)" >&2
      exit 1
    fi
  done
  touch "$src/.unpacked"
fi
cmake -S "$src" -B "$work/build" "${flags[@]}" >"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }
cmake --build "$work/build" --target lbug_shared -j"$(nproc)" >>"$log" 2>&1 || { tail -60 "$log" >&2; exit 1; }

stage="$prefix.tmp"
rm -rf "$stage" && mkdir -p "$stage/include" "$stage/lib"
cp "$src/src/include/c_api/lbug.h" "$stage/include/"
cp -P "$work/build/src/"liblbug.so* "$stage/lib/"
install_headers "$stage"
touch "$stage/.complete"
rm -rf "$prefix" && mv "$stage" "$prefix"
rm -rf "$work/build" "$src"
echo "$prefix"
