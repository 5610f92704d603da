#!/usr/bin/env bash
# The compiler launcher: runs a compile through ccache so that a fresh clone in another folder
# finds the objects of an earlier build.
#
# ccache makes ordinary path arguments relative to CCACHE_BASEDIR, but not the ones CMake hides
# behind -Xclang for precompiled headers, and a precompiled header names its own source files by
# absolute path. So the generated header and its source stub are replaced by copies named after
# their content in the user's cache folder (the same path in every clone, and still there when a
# clone is gone), and the other -Xclang paths inside the checkout are made relative. The copies'
# originals are added to the header's dependency file, so that ninja still rebuilds it when the
# list of headers changes.
#
# usage: ccache-launch.sh <checkout> <compiler> <arguments...>
set -euo pipefail
root=$1
shift
store="${XDG_CACHE_HOME:-$HOME/.cache}/zavod-pos/precompiled-headers"
prefix=$(realpath --relative-to="$PWD" "$root")

# Sets $fixed to a copy of $1 in the store, named by its content and keeping its suffix.
fixed_copy() {
    local sum
    sum=$(sha256sum "$1")
    fixed="$store/${sum%% *}.${1##*.}"
    if [[ ! -f $fixed ]]; then
        mkdir -p "$store"
        cp "$1" "$fixed.$$" && mv -f "$fixed.$$" "$fixed"
    fi
}

args=()
originals=()
depfile=""
emits_header=0
previous=""
for arg in "$@"; do
    if [[ $arg == "$root"/*/cmake_pch.hxx || $arg == "$root"/*/cmake_pch.hxx.cxx ]]; then
        originals+=("$arg")
        fixed_copy "$arg"
        arg=$fixed
    elif [[ $previous == -Xclang && $arg == "$root"/* ]]; then
        arg="$prefix/${arg#"$root"/}"
    fi
    [[ $arg == -emit-pch ]] && emits_header=1
    [[ $previous == -MF ]] && depfile=$arg
    previous=$arg
    args+=("$arg")
done

# Compiles that use a precompiled header are cached only with this sloppiness. The include files'
# times stay checked: ccache then refuses to store a compile during which a header changed, which
# would otherwise file the old object under the new text and hand it to every later build.
CCACHE_SLOPPINESS=pch_defines,time_macros ccache "${args[@]}"
if ((emits_header)) && [[ -n $depfile && ${#originals[@]} -gt 0 ]]; then
    sed -i "\$ s|\$| ${originals[*]}|" "$depfile"
fi
