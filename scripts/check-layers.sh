#!/usr/bin/env bash
# Fails on any include that climbs the floor plan: every folder of src/ has a rank, its widgets
# folder (<name>/ui) a rank of its own above every model folder, and a file may include only
# headers of its own folder or of a lower-ranked one. app/ starts the program and may include
# anything. A folder without a rank fails too, so that a new subsystem is placed before it grows.
# Prints each climbing include as file:line: text. Usage: check-layers.sh [source root]
set -euo pipefail
cd "$(dirname "$0")/.."
root="${1:-src}"

# Lowest first. Folders not written yet have their ranks already, so that each lands on its floor.
ranks=(
    # the base every subsystem builds on
    platform core data
    # the signed-in user, then the pieces that many subsystems read
    users reports printing
    # the subsystems, each above those it reads
    products inventory settings shifts expenses customers sales purchases cafe dashboard pos
    # the services that speak for the whole shop
    backup relay phone_server
    # the widgets, the page frame first
    platform/ui core/ui navigation/ui users/ui printing/ui products/ui inventory/ui settings/ui
    shifts/ui expenses/ui customers/ui sales/ui purchases/ui cafe/ui dashboard/ui pos/ui reports/ui
    backup/ui relay/ui phone_server/ui
)
# Climbs still to be taken apart; each is listed by the file that climbs and the folder it
# reaches. A climb not in this list fails; one in the list that no longer happens fails too, so
# the list only shrinks.
known_climbs=(
    "customers/customers_controller.h sales"
    "customers/customer_history_controller.h sales"
    "customers/customer_labels.cpp sales"
)

python3 - "$root" "${ranks[*]}" "${known_climbs[@]}" <<'EOF'
import os
import re
import sys

root = sys.argv[1]
ranks = {name: i for i, name in enumerate(sys.argv[2].split())}
known = {tuple(entry.split()) for entry in sys.argv[3:]}
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
folders = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}


def node(relative):
    parts = relative.split('/')
    return parts[0] + ('/ui' if len(parts) > 2 and parts[1] == 'ui' else '')


failures = []
seen_known = set()
unranked = set()
for top in sorted(folders):
    for folder, _, files in os.walk(os.path.join(root, top)):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            source = node(relative)
            if top == 'app':
                continue
            if source not in ranks:
                unranked.add(source)
                continue
            with open(path, encoding='utf-8', errors='replace') as text:
                for number, line in enumerate(text, 1):
                    found = include.match(line)
                    if not found or found.group(1).split('/')[0] not in folders:
                        continue
                    target = node(found.group(1))
                    if target == source or ranks.get(target, len(ranks)) < ranks[source]:
                        continue
                    if (relative, target) in known:
                        seen_known.add((relative, target))
                        continue
                    failures.append(f'{relative}:{number}: {line.strip()}  ({source} may not include {target})')

status = 0
if unranked:
    print('check-layers: folders without a rank in scripts/check-layers.sh: ' + ', '.join(sorted(unranked)),
          file=sys.stderr)
    status = 1
if failures:
    print('check-layers: includes that climb to a higher-ranked folder:', file=sys.stderr)
    print('\n'.join(failures), file=sys.stderr)
    status = 1
gone = sorted(known - seen_known)
if gone:
    print('check-layers: listed climbs that no longer happen (take them off the list): '
          + ', '.join(f'{f} -> {t}' for f, t in gone), file=sys.stderr)
    status = 1
if status == 0:
    print(f'check-layers: no include climbs ({len(known)} listed climbs still to be taken apart)')
sys.exit(status)
EOF
