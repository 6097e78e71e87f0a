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
  qv_keep_wineserver || return 1
}

# The run's one wineserver, persistent (it keeps process starts near one
# second), and watched: Wine 8's server now and then crashes under the
# tests' load (a segmentation fault while it lists every handle of the
# prefix for a program's NtQuerySystemInformation, which libgcrypt's entropy
# gathering asks for). Its programs then wait for good, and the server the
# next program starts by itself ends the moment its last program has gone
# (Debian's wineserver asks for -p0), so programs started meanwhile race its
# exit and can wait for good too. The watch names the crash and starts the
# desktop holder again, whose window keeps the next server up to the end.
qv_keep_wineserver() {
  local log="$QV_BUILD_ROOT/wineserver-crashes.log"
  : >"$log"
  qv_start_wineserver || return 1
  (
    trap 'exit 0' TERM
    server=$QV_WINESERVER_PID
    while sleep 0.2; do
      kill -0 $$ 2>/dev/null || exit 0 # the script that started the watch has gone
      kill -0 "$server" 2>/dev/null && continue
      echo "wine-env: the wineserver (pid $server) crashed at $(date +%T)" | tee -a "$log" >&2
      qv_hold_desktop </dev/null >/dev/null 2>&1
      until server=$(qv_prefix_server) && [ -n "$server" ]; do
        kill -0 $$ 2>/dev/null || exit 0
        sleep 0.2
      done
      echo "wine-env: wineserver $server serves the prefix from $(date +%T)" | tee -a "$log" >&2
    done
  ) </dev/null &
  QV_WINESERVER_WATCH=$!
}

# The pid of the wineserver that serves the prefix now, if one does.
qv_prefix_server() {
  local e pid
  for e in /proc/[0-9]*/comm; do
    case "$(cat "$e" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
    pid=${e#/proc/}
    pid=${pid%/comm}
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# A persistent wineserver in the foreground of a background job, so its pid
# is known (or the one that serves the prefix already); then Wine's services
# and the desktop, started before any test.
qv_start_wineserver() {
  local i
  for i in $(seq 1 50); do
    wineserver -f -p </dev/null &
    QV_WINESERVER_PID=$!
    sleep 0.2
    # It ends at once while another server holds the prefix.
    kill -0 "$QV_WINESERVER_PID" 2>/dev/null || QV_WINESERVER_PID=$(qv_prefix_server)
    if [ -n "$QV_WINESERVER_PID" ]; then
      # Start Wine's own services now, detached from our output: started by
      # the first test instead, they would inherit CTest's pipes and keep it
      # waiting.
      wine cmd /c exit </dev/null >/dev/null 2>&1 || true
      qv_hold_desktop
      return
    fi
    sleep 0.3
  done
  echo "wine-env: no wineserver could start" >&2
  return 1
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
  if [ -n "${QV_WINESERVER_WATCH:-}" ]; then
    kill "$QV_WINESERVER_WATCH" 2>/dev/null
    wait "$QV_WINESERVER_WATCH" 2>/dev/null
  fi
  wineserver -k >/dev/null 2>&1 || true
  qv_end_stranded
  if [ -n "${QV_XVFB_PID:-}" ]; then
    kill "$QV_XVFB_PID" >/dev/null 2>&1 || true
  fi
}

# Programs of the prefix left when its wineserver crashed wait for a server
# that has gone; no later server knows them, so "wineserver -k" leaves them.
qv_end_stranded() {
  local e pid exe
  for e in /proc/[0-9]*/environ; do
    pid=${e#/proc/}
    pid=${pid%/environ}
    tr '\0' '\n' 2>/dev/null <"$e" | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    # A Wine program names itself by its Windows path; our shells and
    # drivers, which carry the prefix too, are left alone.
    exe=$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline" | head -n 1)
    case "${exe,,}" in
      *.exe) kill -9 "$pid" 2>/dev/null ;;
    esac
  done
}
