# Sourced by the scripts: a Wine prefix inside the build tree, fonts mapped,
# one persistent wineserver, and an X display (Xvfb when there is none).
# Expects QV_BUILD_ROOT (the build folder); exports WINEPREFIX, WINEDEBUG, DISPLAY.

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
  # Keeps later process starts near one second.
  wineserver -p || true
  # Start Wine's own services now, detached from our output: started by the
  # first test instead, they would inherit CTest's pipes and keep it waiting.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

qv_stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${QV_XVFB_PID:-}" ]; then
    kill "$QV_XVFB_PID" >/dev/null 2>&1 || true
  fi
}
