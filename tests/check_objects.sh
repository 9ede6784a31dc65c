#!/bin/sh
# Checks the delivered routine objects with nm: each object defines exactly
# the global symbols listed for it and leaves the listed references
# undefined (so it does not hold them itself), and holds the listed local
# (file-scope) data.
#
# Usage: check_objects.sh NM OBJECT_DIR [OBJECT ...]   (default: all below)
#
# Table: object | global symbols it defines | symbols it must leave
# undefined | local data it holds
TABLE='
vaskel  | vaskel |                            |
morbek  | morbek | par                        |
tirvan  | tirvan | MPI_Sendrecv MPI_Allreduce | STATUS
glendor | parity | pen ten                    |
pursate | pen    |                            |
hollisk | ten    |                            |
'

nm_tool=$1
dir=$2
shift 2
[ $# -gt 0 ] || set -- $(printf '%s\n' "$TABLE" | awk -F'|' 'NF>1{print $1}')

status=0
fail() { echo "FAIL $*"; status=1; bad=1; }

for object in "$@"; do
    bad=0
    row=$(printf '%s\n' "$TABLE" | awk -F'|' -v o="$object" \
        '{gsub(/ /, "", $1)} $1 == o {print $2 "|" $3 "|" $4}')
    [ -n "$row" ] || { fail "$object: not in the table"; continue; }
    file="$dir/$object.o"
    [ -f "$file" ] || { fail "$object: $file missing"; continue; }
    want_defined=$(echo "${row%%|*}" | tr ' ' '\n' | grep . | sort)
    rest=${row#*|}
    want_undefined=$(echo "${rest%%|*}" | tr ' ' '\n' | grep .)
    want_local=$(echo "${rest#*|}" | tr ' ' '\n' | grep .)

    defined=$("$nm_tool" -g --defined-only "$file" | awk '{print $3}' | sort)
    undefined=$("$nm_tool" -g --undefined-only "$file" | awk '{print $2}')

    [ "$defined" = "$want_defined" ] ||
        fail "$object: defines [$(echo $defined)], expected [$(echo $want_defined)]"
    for sym in $want_undefined; do
        echo "$undefined" | grep -qx "$sym" ||
            fail "$object: does not refer to $sym as an undefined symbol"
    done
    for sym in $want_local; do
        "$nm_tool" -C "$file" | awk '$2 ~ /^[bBdD]$/ {print $3}' | grep -qx "$sym" ||
            fail "$object: does not hold the data $sym"
    done
    [ $bad -ne 0 ] || echo "ok   $object: defines $(echo $defined)"
done
exit $status
