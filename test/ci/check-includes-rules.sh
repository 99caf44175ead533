#!/usr/bin/env bash
# .ci/check-includes fails, naming what fails, where CONTRIBUTING.md names a
# path in backticks that the tree does not hold, and where a file outside
# posix/ includes a system header; it passes once both are put right.
#
#   check-includes-rules.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mirvando-check-paths.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/.ci" "$scratch/top" "$scratch/low" "$scratch/posix"
cp "$source_dir/.ci/check-includes" "$scratch/.ci/"
cat >"$scratch/CONTRIBUTING.md" <<'TEXT'
## The stack of folders
    top/   above
    posix/ the system
    low/   below

## Where each rule lives
| the rule | `low/rule.h`, `top/` |
TEXT
echo '#include "low/base.h"' >"$scratch/top/user.h"
: >"$scratch/low/base.h"
echo '#include <unistd.h>' >"$scratch/posix/calls.cc"
echo '#include <fcntl.h>' >"$scratch/low/calls.cc"
cd "$scratch"
export GIT_CEILING_DIRECTORIES=$scratch
git init -q . && git add -A
if output=$(.ci/check-includes 2>&1); then
  echo "check-includes passed with low/rule.h missing:" >&2
  echo "$output" >&2
  exit 1
fi
for expected in 'names `low/rule.h`' 'low/calls.cc includes <fcntl.h>'; do
  if ! grep -qF "$expected" <<<"$output"; then
    echo "check-includes failed without saying: $expected" >&2
    echo "$output" >&2
    exit 1
  fi
done
if grep -q 'posix/calls.cc' <<<"$output"; then
  echo "check-includes refused a system header in posix/:" >&2
  echo "$output" >&2
  exit 1
fi
: >low/rule.h && : >low/calls.cc && git add low/rule.h low/calls.cc
if ! output=$(.ci/check-includes 2>&1); then
  echo "check-includes failed with every named path there and no system header outside posix/:" >&2
  echo "$output" >&2
  exit 1
fi
echo "check-includes names a missing path and a system header outside posix/, and passes without them"
