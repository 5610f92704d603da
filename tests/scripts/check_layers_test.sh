#!/usr/bin/env bash
# The floor-plan check on small source trees: each case adds one file to a tree that passes and
# says whether the check must still pass, and what it must name when it fails.
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

base_tree() {
    rm -rf "$work/src"
    mkdir -p "$work/src"/{core/ui,data,users/ui,sales,cafe/ui,pos/ui,app}
    echo '#include "core/clock.h"' >"$work/src/data/db.h"
    echo '#include "data/db.h"' >"$work/src/users/user.h"
    echo '#include "users/user.h"' >"$work/src/sales/sale.h"
    printf '#include "sales/sale.h"\n#include "core/ui/theme.h"\n' >"$work/src/pos/ui/pos_view.cpp"
}

failures=0
run_case() { # name, file, text, expected: pass or a text the failure must show
    local name="$1" file="$2" text="$3" expected="$4"
    base_tree
    if [[ -n "$file" ]]; then
        mkdir -p "$(dirname "$work/src/$file")"
        printf '%s\n' "$text" >>"$work/src/$file"
    fi
    local output status
    output="$(bash "$check" "$work/src" 2>&1)"
    status=$?
    if [[ "$expected" == pass ]]; then
        if [[ $status -ne 0 ]]; then
            echo "FAIL $name: the check refused a sound tree:"$'\n'"$output"
            failures=$((failures + 1))
        else
            echo "ok   $name"
        fi
    elif [[ $status -eq 0 || "$output" != *"$expected"* ]]; then
        echo "FAIL $name: expected a failure naming '$expected', got status $status:"$'\n'"$output"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

run_case "a sound tree passes" "" "" pass
run_case "a model folder includes a lower one" "cafe/order.h" '#include "sales/sale.h"' pass
run_case "a widget includes any model folder" "users/ui/badge.cpp" '#include "pos/cart.h"' pass
run_case "app includes everything" "app/main.cpp" '#include "pos/ui/pos_view.h"' pass
run_case "the base includes a subsystem" "core/clock.h" '#include "users/user.h"' \
    'core/clock.h:1: #include "users/user.h"  (core may not include users)'
run_case "a subsystem includes a higher one" "sales/sale_item.h" '#include "pos/line.h"' \
    '(sales may not include pos)'
run_case "a model folder includes widgets" "sales/sale.cpp" '#include "sales/ui/sale_row.h"' \
    '(sales may not include sales/ui)'
run_case "a widget folder includes a higher one" "users/ui/users_page.cpp" '#include "pos/ui/pos_view.h"' \
    '(users/ui may not include pos/ui)'
run_case "an include written with spaces" "data/db.cpp" '  #  include "cafe/order.h"' \
    '(data may not include cafe)'
run_case "a folder without a rank" "loyalty/points.h" '#include "core/clock.h"' \
    'folders without a rank in scripts/check-layers.sh: loyalty'
exit $((failures > 0))
