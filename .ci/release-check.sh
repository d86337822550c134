#!/bin/sh
# The release as a distribution meets it. From a clone in a folder only root may enter: the
# README's test command as root, then the release tarball (`package_source`) twice, which must
# match byte for byte and hold exactly the files git tracks under kvmaint-<version>/, dated by
# the last commit or by SOURCE_DATE_EPOCH. Then, as an ordinary user and with git out of reach,
# the unpacked tarball: the README's test command, `dpkg-buildpackage -us -uc` (whose
# dh_auto_test runs the suite again), lintian on the .changes, and the package's own autopkgtest
# on the tool extracted from the .deb.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
builder=${KVMAINT_BUILDER:-kvbuild}
jobs=$(nproc)
# The tarball's default time stamp, the last commit's, is checked below.
unset SOURCE_DATE_EPOCH

fail() {
  echo "release-check: $*" >&2
  exit 1
}
need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is missing; install it with: apt-get install $2"
}
need git git
need xz xz-utils
need dpkg-buildpackage dpkg-dev
need dh debhelper
need fakeroot fakeroot
need lintian lintian
need runuser util-linux
[ "$(id -u)" -eq 0 ] || fail "run me as root: I build as root in a private folder and as $builder"

# The ordinary user the package is built as, made once.
if ! id -u "$builder" >/dev/null 2>&1; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$builder"
fi
as_builder() {
  runuser -u "$builder" -- env HOME="$home" PATH="$nogit:$PATH" "$@"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvmaint-release.XXXXXX")
trap 'rm -rf "$scratch" ${work:+"$work"}' EXIT
chmod 0700 "$scratch"

echo "== a clone in a folder only root may enter ($(stat -c %a "$scratch")): the test command"
clone=$scratch/clone
git clone -q --no-checkout "$root" "$clone"
git -C "$clone" checkout -q "$(git -C "$root" rev-parse HEAD)"
(cd "$clone" && cmake --workflow --preset test >"$scratch/clone-test.log" 2>&1) || {
  tail -n 60 "$scratch/clone-test.log"
  fail "the suite failed as root in $clone"
}
tail -n 3 "$scratch/clone-test.log"

echo "== the release tarball, twice"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$clone/build/CMakeCache.txt")
name=kvmaint-$version
(cd "$clone/build" && cmake --build . --target package_source >/dev/null)
mv "$clone/build/$name.tar.xz" "$scratch/first.tar.xz"
(cd "$clone/build" && cmake --build . --target package_source >/dev/null)
tarball=$clone/build/$name.tar.xz
cmp "$scratch/first.tar.xz" "$tarball" || fail "two runs of package_source differ"
echo "$name.tar.xz: $(wc -c <"$tarball") bytes, the same twice"

tar -tJf "$tarball" >"$scratch/members"
sed -n "s,^$name/,,p" "$scratch/members" | grep -v '/$' | grep -v '^$' | LC_ALL=C sort >"$scratch/in-tarball"
git -C "$clone" ls-files | LC_ALL=C sort >"$scratch/tracked"
diff -u "$scratch/tracked" "$scratch/in-tarball" >&2 || fail "the tarball does not hold exactly the tracked files"
! grep -v "^$name/" "$scratch/members" >&2 || fail "entries outside the top folder $name/"
stamp=$(git -C "$clone" log -1 --format=%ct)
tar -tvJf "$tarball" --utc --full-time | awk '{ print $4 " " $5 }' | sort -u >"$scratch/times"
[ "$(cat "$scratch/times")" = "$(date -u -d "@$stamp" '+%Y-%m-%d %H:%M:%S')" ] ||
  fail "the tarball's times are not the last commit's: $(cat "$scratch/times")"
echo "$(grep -c -v '/$' "$scratch/members") files, every one tracked, dated by the last commit"
(cd "$clone/build" && SOURCE_DATE_EPOCH=86400 cmake --build . --target package_source >/dev/null)
[ "$(tar -tvJf "$clone/build/$name.tar.xz" --utc --full-time | awk '{ print $4 }' | sort -u)" = \
  1970-01-02 ] || fail "package_source did not take the time stamp from SOURCE_DATE_EPOCH"
mv "$scratch/first.tar.xz" "$tarball"

echo "== the unpacked tarball as $builder, without git"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvmaint-unpacked.XXXXXX")
chmod 0755 "$work"
home=$work/home
nogit=$work/nogit
mkdir -p "$home" "$nogit"
printf '#!/bin/sh\necho "git is not for this build" >&2\nexit 127\n' >"$nogit/git"
chmod 0755 "$nogit/git"
cp "$tarball" "$work/"
chown -R "$builder:" "$work"
as_builder tar -xJf "$work/$name.tar.xz" -C "$work"
source=$work/$name
[ ! -e "$source/.git" ] || fail "the tarball holds a .git"
(cd "$source" && as_builder cmake --workflow --preset test >"$work/test.log" 2>&1) || {
  tail -n 60 "$work/test.log"
  fail "the suite failed in the unpacked tarball as $builder"
}
tail -n 3 "$work/test.log"
rm -rf "$source/build"

echo "== dpkg-buildpackage -us -uc as $builder"
(cd "$source" && as_builder env DEB_BUILD_OPTIONS="parallel=$jobs" \
  dpkg-buildpackage -us -uc -rfakeroot >"$work/dpkg-buildpackage.log" 2>&1) || {
  tail -n 60 "$work/dpkg-buildpackage.log"
  fail "dpkg-buildpackage failed"
}
grep -E 'tests passed|tests failed' "$work/dpkg-buildpackage.log" || fail "dh_auto_test ran no test"
changes=$work/kvmaint_${version}_$(dpkg --print-architecture).changes
[ -f "$changes" ] || fail "no $changes"
(cd "$work" && ls kvmaint_* kvmaint-dbgsym_* 2>/dev/null)

echo "== lintian --pedantic on the .changes"
as_builder lintian --pedantic --info --fail-on error,warning "$changes" ||
  fail "lintian finds errors or warnings in $changes"

echo "== the autopkgtest on the tool from the package"
dpkg-deb -x "$work/kvmaint_${version}_$(dpkg --print-architecture).deb" "$work/installed"
mkdir -p "$work/autopkgtest"
chown "$builder:" "$work/autopkgtest"
as_builder env PATH="$work/installed/usr/bin:$PATH" AUTOPKGTEST_TMP="$work/autopkgtest" \
  sh "$source/debian/tests/smoke"

echo "release-check: $name.tar.xz and its Debian package are good"
