#!/usr/bin/env bash
# Builds the graph database engine (LadybugDB) from the C++ source shipped in the pinned npm
# package, once, into a cache outside the work tree. Later builds and CI runs on the same
# machine reuse the cache. Prints the cache folder (holding include/ and lib/) on stdout.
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
key=$(printf '%s\n' "$version" "$integrity" "$(g++ -dumpfullversion)" "${flags[@]}" | sha256sum | cut -c1-16)
cache_root=${ORVANE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane}
prefix="$cache_root/lbug-$version-$key"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache_root/lbug-build-$version-$key"
mkdir -p "$work"
exec 9>"$work/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

log="$work/build.log"
echo "graph engine $version: building once into $prefix (log: $log); this takes a while" >&2
tarball="$work/lbug-$version.tgz"
if [ ! -f "$tarball" ]; then
  (cd "$work" && npm pack "lbug@$version" --silent >/dev/null)
fi
actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  rm -f "$tarball"
  echo "graph engine: the downloaded package does not match the pinned integrity" >&2
  exit 1
fi
src="$work/src"
if [ ! -f "$src/.unpacked" ]; then
  rm -rf "$src" && mkdir -p "$src"
  tar -xzf "$tarball" -C "$src" --strip-components=2 package/lbug-source
  touch "$src/.unpacked"
fi
cmake -S "$src" -B "$work/build" "${flags[@]}" >"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }
cmake --build "$work/build" --target lbug_shared -j"$(nproc)" >>"$log" 2>&1 || { tail -60 "$log" >&2; exit 1; }

stage="$prefix.tmp"
rm -rf "$stage" && mkdir -p "$stage/include" "$stage/lib"
cp "$src/src/include/c_api/lbug.h" "$stage/include/"
cp -P "$work/build/src/"liblbug.so* "$stage/lib/"
touch "$stage/.complete"
rm -rf "$prefix" && mv "$stage" "$prefix"
rm -rf "$work/build" "$src"
echo "$prefix"
