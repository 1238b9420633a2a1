#!/usr/bin/env bash
# Fails with one line when the test programs have no display that answers: scripts/test.sh
# starts one and exports DISPLAY and XAUTHORITY for CTest.
if [ -z "${DISPLAY:-}" ]; then
  echo "no display: DISPLAY is not set (scripts/test.sh starts one for the tests)"
  exit 1
fi
if ! xdpyinfo >/dev/null 2>&1; then
  echo "the display $DISPLAY does not answer (XAUTHORITY=${XAUTHORITY:-not set})"
  exit 1
fi
echo "display $DISPLAY answers"
