#!/bin/sh
# Makes the release tarball OUTDIR/NAME.tar.xz: exactly the files git tracks in SOURCE_DIR, under
# one top folder NAME/, and nothing else. The same commit and the same SOURCE_DATE_EPOCH (the
# last commit's time when unset) give the same bytes: names sorted, one time stamp, owner and
# group 0, modes 0644 or 0755, no access or change times, xz on one thread.
# Usage: make-release.sh SOURCE_DIR NAME OUTDIR
set -eu

[ $# -eq 3 ] || {
  echo "usage: make-release.sh SOURCE_DIR NAME OUTDIR" >&2
  exit 2
}
source_dir=$1 name=$2 out_dir=$3
fail() {
  echo "make-release: $*" >&2
  exit 1
}

git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  fail "$source_dir is not a git work tree: a release is made from a clone"
source_dir=$(git -C "$source_dir" rev-parse --show-toplevel)
out_dir=$(mkdir -p "$out_dir" && cd "$out_dir" && pwd)
git -C "$source_dir" diff --quiet HEAD -- ||
  echo "make-release: warning: tracked files differ from the last commit; they go in as they are" >&2
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvmaint-release.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The top folder, then each tracked file and the folders that hold them, one a line, in byte
# order, each as ./PATH so that one rule of tar's puts them all under NAME/.
git -C "$source_dir" ls-files -z >"$scratch/files0"
[ "$(tr -cd '\n' <"$scratch/files0" | wc -c)" -eq 0 ] || fail "a tracked file name holds a line end"
{
  echo .
  tr '\0' '\n' <"$scratch/files0" |
    awk -F/ '{ path = "./"; for (i = 1; i < NF; i++) { path = path $i "/"; print path } print "./" $0 }' |
    LC_ALL=C sort -u
} >"$scratch/members"
while IFS= read -r member; do
  [ -e "$source_dir/$member" ] || fail "$member is tracked but missing from $source_dir"
done <"$scratch/members"

tarball=$out_dir/$name.tar.xz
(cd "$source_dir" &&
  LC_ALL=C tar --create --format=posix --no-recursion --no-unquote --files-from="$scratch/members" \
    --transform="s,^\\.,$name," --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
    --mode='u+rwX,go+rX,go-w' --pax-option='exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime') |
  xz --threads=1 -9 --stdout >"$scratch/$name.tar.xz"
mv "$scratch/$name.tar.xz" "$tarball"
echo "$tarball"
