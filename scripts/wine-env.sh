# Sourced by the scripts: a Wine prefix inside the build tree, fonts mapped,
# one persistent wineserver, and an X display (Xvfb when there is none).
# Expects QV_BUILD_ROOT (the build folder); exports WINEPREFIX, WINEDEBUG, DISPLAY.

QV_SOURCE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${QV_BUILD_ROOT}/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

qv_start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local n
  for n in $(seq 91 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
      QV_XVFB_PID=$!
      export DISPLAY=":$n"
      local i
      for i in $(seq 1 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
      done
      echo "wine-env: Xvfb on :$n did not come up" >&2
      return 1
    fi
  done
  echo "wine-env: no free display number" >&2
  return 1
}

qv_prepare_wine() {
  qv_start_display || return 1
  if [ ! -f "$WINEPREFIX/.qv-ready" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
    local reg="$WINEPREFIX/qv-fonts.reg"
    cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft YaHei UI"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Segoe UI"="WenQuanYi Micro Hei"
"Arial"="WenQuanYi Micro Hei"
REG
    # A fresh prefix's first programs now and then fail to start: try again.
    local try
    for try in 1 2 3; do
      if wine regedit "$reg" >/dev/null 2>&1; then
        wineserver -w || true
        touch "$WINEPREFIX/.qv-ready"
        break
      fi
      echo "wine-env: the font mapping did not take (try $try), again" >&2
      wineserver -k >/dev/null 2>&1 || true
      sleep 1
    done
  fi
  qv_install_icon_font || return 1
  # Keeps later process starts near one second.
  wineserver -p || true
  # Start Wine's own services now, detached from our output: started by the
  # first test instead, they would inherit CTest's pipes and keep it waiting.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  qv_hold_desktop
}

# Wine's desktop process, started now and kept up for the whole run by a
# program of ours (tools/winedesktop): Wine ends it a moment after the last
# window has gone and starts it again from the next program that needs one,
# and started from a test it would keep that test's output open, so CTest
# would wait for it long after the test ended.
qv_hold_desktop() {
  local dir="$QV_BUILD_ROOT/winedesktop" src="$QV_SOURCE_ROOT/tools/winedesktop/desktop_holder_win.cpp"
  local exe="$dir/qv_desktop_holder.exe" i
  mkdir -p "$dir"
  if [ ! -f "$exe" ] || [ "$src" -nt "$exe" ]; then
    x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -municode -mwindows -static \
      "$src" -o "$exe" || {
      echo "wine-env: the desktop holder was not built" >&2
      return 1
    }
  fi
  rm -f "$dir/ready"
  (cd "$dir" && exec wine ./qv_desktop_holder.exe </dev/null >/dev/null 2>&1 &)
  for i in $(seq 1 100); do
    [ -f "$dir/ready" ] && return 0
    sleep 0.1
  done
  echo "wine-env: the desktop holder did not start" >&2
  return 1
}

# The stand-in for the symbol fonts the icons come from (tools/iconfont),
# built from its source each time and copied into the prefix's fonts folder
# when it differs from the copy there, so a prefix made before a glyph
# changed gets the new font too. Wine reads that folder at each process start.
qv_install_icon_font() {
  local out="$QV_BUILD_ROOT/iconfont" fonts="$WINEPREFIX/drive_c/windows/Fonts" f
  /usr/bin/python3 "$QV_SOURCE_ROOT/tools/iconfont/make_icon_font.py" "$out" || {
    echo "wine-env: the stand-in icon font was not built" >&2
    return 1
  }
  mkdir -p "$fonts"
  for f in "$out"/*.ttf; do
    cmp -s "$f" "$fonts/${f##*/}" || cp "$f" "$fonts/"
  done
}

qv_stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${QV_XVFB_PID:-}" ]; then
    kill "$QV_XVFB_PID" >/dev/null 2>&1 || true
  fi
}
