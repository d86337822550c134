#!/bin/sh
# Runs kvmaint on a scratch copy of the sample game folder: usage: demo.sh KVMAINT SAMPLE SCRATCH
set -e
kvmaint=$1 sample=$2 scratch=$3
rm -rf "$scratch"
cp -R "$sample" "$scratch"
cd "$scratch"
echo "== in $scratch: kvmaint list (into a pipe: every record, no pause)"
"$kvmaint" list | cat
echo "== kvmaint export john smith"
"$kvmaint" export john smith
echo "== kvmaint import (answered y)"
printf y | "$kvmaint" import
echo "== kvmaint reset mary smith (answered y)"
printf y | "$kvmaint" reset mary smith
echo "== kvmaint delete anna smith (answered y)"
printf y | "$kvmaint" delete anna smith
echo "== kvmaint check (exit status $("$kvmaint" check >check.out; echo $?))"
cat check.out && rm -f check.out
echo "== kvmaint restore (answered y)"
printf y | "$kvmaint" restore
