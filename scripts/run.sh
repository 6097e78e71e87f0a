#!/usr/bin/env bash
# Installs what is needed, builds the Windows program and starts it under Wine
# against the local fake service (entry http://127.0.0.1:18080).
#   scripts/run.sh            Windows build under Wine (the shipped program)
#   scripts/run.sh native     the native build, for a quick look on Linux
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
what=${1:-windows}
jobs=$(nproc)

bash scripts/install-deps.sh

port=18080
python3_bin=/usr/bin/python3
mkdir -p "$root/build"
"$python3_bin" tests/fakeservice/fakeservice.py --serve-world --port "$port" >"$root/build/fakeservice-run.log" 2>&1 &
fake_pid=$!
trap 'kill $fake_pid 2>/dev/null || true' EXIT
up=no
for _ in $(seq 1 100); do
  if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then up=yes; break; fi
  kill -0 "$fake_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$up" != yes ]; then
  echo "run: the fake service did not start on 127.0.0.1:$port; its log:" >&2
  cat "$root/build/fakeservice-run.log" >&2
  exit 1
fi

if [ "$what" = native ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native -j "$jobs" --target qv_core_probe
  mkdir -p "$root/build/run-appdata"
  APPDATA="$root/build/run-appdata" "$root/build/native/tools/core_probe/qv_core_probe"
  exit $?
fi

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target QuorvexNative qv_fake_mpv
# Laid out as an installation: the fake mpv at mpv\mpv.exe beside the
# program, so a title's play button starts an episode.
app_dir="$root/build/run-app"
mkdir -p "$app_dir/mpv"
cp "$root/build/windows/native/windows/app/QuorvexNative.exe" "$app_dir/"
cp "$root/build/windows/tests/fakempv/mpv.exe" "$app_dir/mpv/mpv.exe"
export QV_BUILD_ROOT="$root/build"
# shellcheck source=wine-env.sh
. scripts/wine-env.sh
trap 'kill $fake_pid 2>/dev/null || true; qv_stop_wine' EXIT
qv_prepare_wine
exe="$app_dir/QuorvexNative.exe"
if [ -z "${QV_XVFB_PID:-}" ]; then
  wine "$exe"
  exit $?
fi
# No display of our own: run on the private Xvfb and leave a screenshot.
wine "$exe" &
app=$!
sleep 8
import -window root "$root/build/run-screenshot.png" && echo "run: screenshot in build/run-screenshot.png (display $DISPLAY; stop with Ctrl+C)"
wait $app
