# The large repository of the git benchmarks, made with git fast-import: sourced by
# bench/git_bench.sh and bench/bridge_bench.sh.
#   make_bench_repo DRIVER REPO FILES COMMITS BRANCHES TAGS
# Sets made_ms to the milliseconds that making it took. The caller exports
# GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null first.
make_bench_repo() {
  local driver=$1 repo=$2 files=$3 commits=$4 branches=$5 tags=$6 start
  start=$(date +%s%N)
  git init -q -b main "$repo"
  # glibc's default trimming hands fast-import's heap back and forth with the system on every
  # commit (brk calls, 47 s of 55); kept, the import takes some 8 s.
  "$driver" stream "$files" "$commits" "$branches" "$tags" |
    GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967295:glibc.malloc.top_pad=268435456 git -C "$repo" fast-import --quiet
  git -C "$repo" reset -q --hard
  made_ms=$((($(date +%s%N) - start) / 1000000))
  # Past the racy second of the checkout, one status with the index lock writes fresh stat data.
  sleep 1.1
  git -C "$repo" status --porcelain >/dev/null
}

# Changes 2,000 tracked files of REPO and adds 2,000 new ones beside them (each listed on its own).
change_bench_repo() {
  local repo=$1
  git -C "$repo" ls-files | awk 'NR % 25 == 1' | head -n 2000 | while IFS= read -r path; do
    echo "changed for the benchmark" >>"$repo/$path"
    echo "new" >"$repo/${path%.txt}.new.txt"
  done
  sleep 1.1
  git -C "$repo" status --porcelain >/dev/null
}
