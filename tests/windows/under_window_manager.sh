#!/usr/bin/env bash
# Runs the window tests once more on a real X server (Xvfb) under a window manager (openbox):
# frames, focus, popups and window activation then behave as on a desktop, not as on the
# offscreen platform. Exits 77 (skipped) where the X tools are not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# LeakSanitizer (in the sanitizer build) would otherwise report what libdbus keeps.
export LSAN_OPTIONS="suppressions=$here/xcb-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QT_QPA_PLATFORM=xcb
exec "$here/../../scripts/with-window-manager.sh" "$@"
