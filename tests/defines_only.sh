#!/bin/sh
# Usage: defines_only.sh OBJECT SYMBOL...
# Fails unless the global symbols that OBJECT defines are exactly SYMBOL...
# The weak DW.ref.__gxx_personality_v0 that g++ adds to position-independent
# code with exception cleanups is the compiler's, not the object's own.
obj=$1
shift
defined=$(nm -g --defined-only "$obj" | awk '{print $3}' |
          grep -v '^DW\.ref\.__gxx_personality_v0$' | sort)
wanted=$(printf '%s\n' "$@" | sort)
if [ "$defined" != "$wanted" ]; then
    echo "$obj defines:"; echo "$defined"
    echo "expected:"; echo "$wanted"
    exit 1
fi
