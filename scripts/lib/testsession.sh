# Sourced by scripts/test and scripts/stress. test_session CMD... runs CMD as the tests expect to
# run: HOME and the XDG folders in a temp folder, the offscreen platform, and a private D-Bus
# session whose keyring is unlocked (the user's own keyring is never touched).

test_session() {
  local sandbox
  sandbox=$(mktemp -d /tmp/quorlin-test.XXXXXX)
  mkdir -p "$sandbox"/{home,data,config,cache,runtime}
  chmod 700 "$sandbox/runtime"
  local status=0
  (
    export HOME="$sandbox/home"
    export XDG_DATA_HOME="$sandbox/data"
    export XDG_CONFIG_HOME="$sandbox/config"
    export XDG_CACHE_HOME="$sandbox/cache"
    export XDG_RUNTIME_DIR="$sandbox/runtime"
    export QT_QPA_PLATFORM=offscreen
    # CTest runs one test per core already; OpenMP pools inside each (Tesseract's, LibTorch's)
    # would multiply the threads past the cores and make the OCR cases crawl on a loaded machine.
    export OMP_THREAD_LIMIT=1
    # In a sanitizer build (QUORLIN_SANITIZE=ON) a finding ends the test; the stack names its
    # call site.
    export UBSAN_OPTIONS=print_stacktrace=1
    unset QUORLIN_DATA_ROOT QUORLIN_MODELS_DIR
    dbus-run-session -- bash -c '
      set -e
      printf quorlin-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      "$@"
    ' bash "$@"
  ) || status=$?
  rm -rf "$sandbox"
  return "$status"
}
