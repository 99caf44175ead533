#!/usr/bin/env bash
# .ci/check-includes fails where CONTRIBUTING.md names a path in backticks
# that the tree does not hold, names it, and passes once the path is there.
#
#   check-includes-names-missing-paths.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mirvando-check-paths.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/.ci" "$scratch/top" "$scratch/low"
cp "$source_dir/.ci/check-includes" "$scratch/.ci/"
cat >"$scratch/CONTRIBUTING.md" <<'TEXT'
## The stack of folders
    top/   above
    low/   below

## Where each rule lives
| the rule | `low/rule.h`, `top/` |
TEXT
echo '#include "low/base.h"' >"$scratch/top/user.h"
: >"$scratch/low/base.h"
cd "$scratch"
export GIT_CEILING_DIRECTORIES=$scratch
git init -q . && git add -A
if output=$(.ci/check-includes 2>&1); then
  echo "check-includes passed with low/rule.h missing:" >&2
  echo "$output" >&2
  exit 1
fi
if ! grep -q 'names `low/rule.h`' <<<"$output"; then
  echo "check-includes failed without naming the missing path:" >&2
  echo "$output" >&2
  exit 1
fi
: >low/rule.h && git add low/rule.h
if ! output=$(.ci/check-includes 2>&1); then
  echo "check-includes failed with every named path there:" >&2
  echo "$output" >&2
  exit 1
fi
echo "check-includes names a missing path of CONTRIBUTING.md and passes once it is there"
