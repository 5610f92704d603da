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
    customer_accounts products inventory settings shifts expenses sales customers purchases cafe dashboard
    reports_screen
    pos
    # the services that speak for the whole shop
    backup relay phone_server
    # the widgets, the page frame first
    platform/ui core/ui navigation/ui users/ui printing/ui products/ui inventory/ui settings/ui
    shifts/ui expenses/ui sales/ui customers/ui purchases/ui cafe/ui dashboard/ui pos/ui reports/ui
    backup/ui relay/ui phone_server/ui
)

python3 - "$root" "${ranks[*]}" <<'EOF'
import os
import re
import sys

root = sys.argv[1]
ranks = {name: i for i, name in enumerate(sys.argv[2].split())}
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
folders = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}


def node(relative):
    parts = relative.split('/')
    return parts[0] + ('/ui' if len(parts) > 2 and parts[1] == 'ui' else '')


failures = []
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
if status == 0:
    print('check-layers: no include climbs')
sys.exit(status)
EOF
