#!/usr/bin/env bash
# .ci/check-includes where it cannot list the files (a copy of the tree with
# no git checkout around it) fails, and says so, rather than printing that
# every include runs down the stack having checked nothing.
#
#   check-includes-outside-git.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mirvando-check-includes.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/.ci"
cp "$source_dir/.ci/check-includes" "$scratch/.ci/"
cp "$source_dir/CONTRIBUTING.md" "$scratch/"
cp -r "$source_dir/platform" "$scratch/"
# Git looks no further up than the scratch folder itself.
export GIT_CEILING_DIRECTORIES=$scratch
output=$("$scratch/.ci/check-includes" 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
  echo "check-includes passed outside a git checkout:" >&2
  echo "$output" >&2
  exit 1
fi
if ! grep -q "cannot list the source files" <<<"$output"; then
  echo "check-includes failed without saying it could not list the files:" >&2
  echo "$output" >&2
  exit 1
fi
echo "check-includes refused to pass where it could not list the files"
