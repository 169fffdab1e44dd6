# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the project's check scripts: how a check fails.
#
#   fail MESSAGE ...   prints "FAILED: MESSAGE" on standard error and exits with status 1

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
