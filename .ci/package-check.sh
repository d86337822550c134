#!/bin/sh
# Builds the Debian package as a Debian package build would (build type None, the hardening
# flags of dpkg-buildflags, the C++ runtime linked dynamically) and checks it without installing
# anything on this machine: the manual page formats without a warning, lintian finds no error or
# warning, the package holds exactly the tool, its page and its documents under /usr, and the
# tool extracted from it runs on a copy of the demo folder. `cmake --install` into a scratch
# prefix is checked the same way.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KVMAINT_PACKAGE_BUILD_DIR:-$root/build-package}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvmaint-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "package-check: $*" >&2
  exit 1
}

need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is missing; install it with: apt-get install $2"
}
need groff groff-base
need cmake cmake
need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need dpkg-buildflags dpkg-dev
need lintian lintian

echo "== manual page"
page=$root/doc/kvmaint.1
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page: $warnings"
[ -z "$warnings" ] || fail "groff warns about $page:
$warnings"

echo "== package build in $build (build type None, Debian's hardening flags)"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DKVMAINT_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

echo "== cpack -G DEB"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
set -- "$build"/package/kvmaint_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one kvmaint_*.deb in $build/package, found: $*"
deb=$1
echo "$deb"

echo "== lintian"
# --fail-on makes any error or warning fail the check; overrides, where one is ever needed,
# live beside the package rules with a comment saying why.
lintian --pedantic --info --display-info --fail-on error,warning "$deb" ||
  fail "lintian finds errors or warnings in $deb"

field() {
  dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = kvmaint ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version '$(field Version)', not $version"
[ "$(field Maintainer)" = "KVMAINT developers <kvmaint@example.org>" ] ||
  fail "maintainer is '$(field Maintainer)'"
case "$(field Depends)" in
  *libc6*) ;;
  *) fail "no libc6 among the dependencies '$(field Depends)': dpkg-shlibdeps did not run" ;;
esac
case "$(field Depends)" in
  *libxxhash0*) ;;
  *) fail "no libxxhash0 among the dependencies '$(field Depends)'" ;;
esac
summary=$(field Description | sed -n 1p)
[ -n "$summary" ] || fail "the description has no summary line"
[ "$(field Description | wc -l)" -gt 1 ] || fail "the description has no long text"
[ "$(field Description | sed -n 2p)" != " $summary" ] || fail "the summary stands twice"

[ "$(field Section)" = utils ] || fail "package section is '$(field Section)', not utils"

# Every entry that is not a folder: exactly the tool, its manual page and its documents.
expected="./usr/bin/kvmaint ./usr/share/bash-completion/completions/kvmaint \
./usr/share/doc/kvmaint/README.md ./usr/share/doc/kvmaint/changelog.gz \
./usr/share/doc/kvmaint/copyright ./usr/share/fish/vendor_completions.d/kvmaint.fish \
./usr/share/man/man1/kvmaint.1.gz ./usr/share/zsh/vendor-completions/_kvmaint "
dpkg-deb -c "$deb" >"$scratch/contents"
files=$(awk '$1 !~ /^d/ { print $6 }' "$scratch/contents" | sort | tr '\n' ' ')
[ "$files" = "$expected" ] || fail "the package holds other files than expected:
$(cat "$scratch/contents")"

echo "== the extracted tool on a copy of the demo folder"
dpkg-deb -x "$deb" "$scratch/root"
tool=$scratch/root/usr/bin/kvmaint
cp -R "$build/demo" "$scratch/game"

status=0
(cd "$scratch/game" && printf '          ' | "$tool" list >"$scratch/list.out" 2>"$scratch/list.err") ||
  status=$?
[ "$status" -eq 0 ] || fail "kvmaint list ended with status $status: $(cat "$scratch/list.err")"
[ ! -s "$scratch/list.err" ] || fail "kvmaint list wrote to standard error: $(cat "$scratch/list.err")"
grep -q 'Listing Records In KARVELON.DAT' "$scratch/list.out" || fail "no listing header"
grep -q 'Record #01  JOHN SMITH' "$scratch/list.out" || fail "the first player is not listed"
grep -q 'Record #40  ' "$scratch/list.out" || fail "the listing did not reach the last player"
for file in "$build"/demo/*; do
  cmp -s "$file" "$scratch/game/${file##*/}" || fail "kvmaint list changed ${file##*/}"
done

status=0
out=$(cd "$scratch/game" && "$tool" --version) || status=$?
[ "$status" -eq 0 ] || fail "kvmaint --version ended with status $status"
[ "$(printf '%s' "$out" | tr -d '\r')" = "kvmaint $version" ] ||
  fail "kvmaint --version printed '$out', not 'kvmaint $version'"

if command -v man >/dev/null 2>&1; then
  man -l "$scratch/root/usr/share/man/man1/kvmaint.1"* >/dev/null ||
    fail "man cannot show the packaged page"
fi

echo "== cmake --install into a scratch prefix"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/kvmaint" ] || fail "cmake --install did not put bin/kvmaint"
gzip -dc "$scratch/prefix/share/man/man1/kvmaint.1.gz" | cmp -s "$page" - ||
  fail "cmake --install did not put share/man/man1/kvmaint.1.gz"
cmp -s "$root/LICENSE" "$scratch/prefix/share/doc/kvmaint/copyright" ||
  fail "cmake --install did not put the licence as share/doc/kvmaint/copyright"
installed=$(cd "$scratch/prefix" && find . ! -type d | sort | tr '\n' ' ')
want="./bin/kvmaint ./share/bash-completion/completions/kvmaint ./share/doc/kvmaint/README.md \
./share/doc/kvmaint/changelog.gz ./share/doc/kvmaint/copyright \
./share/fish/vendor_completions.d/kvmaint.fish ./share/man/man1/kvmaint.1.gz \
./share/zsh/vendor-completions/_kvmaint "
[ "$installed" = "$want" ] || fail "cmake --install put other files than expected: $installed"

echo "package-check: $deb is good"
