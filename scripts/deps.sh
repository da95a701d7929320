# The Debian packages that Lumarc needs, and the one function that decides which are
# missing. Sourced by install-deps.sh and by its test; it changes nothing by itself.
#
# Each need is "PACKAGE PROBE": the package, and how to tell that what it gives is there
# already (installed by apt or any other way):
#   cmd:NAME      a command on the PATH
#   pc:NAME       a pkg-config module
#   cmake:NAME    a CMake find module that finds the library
#   asan:CXX      the compiler CXX links a program with AddressSanitizer

# What configuring, building and playing the programs needs (the window module uses X11 itself;
# the video module FFmpeg's libraries, without which --record makes GIF files only).
LUMARC_BUILD_NEEDS=(
  "build-essential cmd:c++"
  "cmake cmd:cmake"
  "ninja-build cmd:ninja"
  "pkg-config cmd:pkg-config"
  "libpng-dev pc:libpng"
  "libgif-dev cmake:GIF"
  "libsdl2-dev pc:sdl2"
  "libx11-dev pc:x11"
  "libavcodec-dev pc:libavcodec"
  "libavformat-dev pc:libavformat"
  "libavutil-dev pc:libavutil"
)

# What the whole test suite needs besides: the second compiler and its sanitizer runtime,
# the test and benchmark libraries, the virtual X server of the window's tests, Doxygen,
# valgrind, and FFmpeg's picture converter to read the videos back as RGB.
LUMARC_TEST_NEEDS=(
  "clang cmd:clang++"
  "libclang-rt-dev asan:clang++"
  "libgtest-dev pc:gtest"
  "libswscale-dev pc:libswscale"
  "libbenchmark-dev pc:benchmark"
  "xvfb cmd:Xvfb"
  "xauth cmd:xauth"
  "doxygen cmd:doxygen"
  "valgrind cmd:valgrind"
)

# What the web page needs besides: emscripten to build it, and node with npm, Chromium and
# Python for its test and for serving it. npm comes with some node packages; the probe
# asks Debian's npm package only where no npm is found.
LUMARC_WEB_NEEDS=(
  "emscripten cmd:emcc"
  "nodejs cmd:node"
  "npm cmd:npm"
  "chromium cmd:chromium"
  "python3 cmd:python3"
)

have_command() { command -v "$1" >/dev/null 2>&1; }

have_pkg_config() { have_command pkg-config && pkg-config --exists "$1"; }

# In a folder of its own, since CMake leaves its files in the current one.
have_cmake_package() {
  have_command cmake || return 1
  local dir status
  dir=$(mktemp -d) || return 1
  (cd "$dir" && cmake --find-package -DNAME="$1" -DCOMPILER_ID=GNU -DLANGUAGE=CXX -DMODE=EXIST >/dev/null 2>&1)
  status=$?
  rm -rf "$dir"
  return $status
}

have_sanitizer() {
  have_command "$1" || return 1
  local dir status
  dir=$(mktemp -d) || return 1
  echo 'int main() { return 0; }' >"$dir/probe.cpp"
  "$1" -fsanitize=address "$dir/probe.cpp" -o "$dir/probe" >/dev/null 2>&1
  status=$?
  rm -rf "$dir"
  return $status
}

# Prints the packages of the given needs whose probe fails, one a line, each once.
# Returns 2 for a need it cannot read.
missing_packages() {
  local need package probe kind name
  local -A listed=()
  for need in "$@"; do
    read -r package probe <<<"$need"
    kind=${probe%%:*}
    name=${probe#*:}
    case $kind in
      cmd) have_command "$name" ;;
      pc) have_pkg_config "$name" ;;
      cmake) have_cmake_package "$name" ;;
      asan) have_sanitizer "$name" ;;
      *)
        echo "deps.sh: cannot read the need '$need'" >&2
        return 2
        ;;
    esac && continue
    [ -n "${listed[$package]:-}" ] && continue
    listed[$package]=1
    echo "$package"
  done
}
