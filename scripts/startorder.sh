#!/usr/bin/env bash
# Writes app/StartOrder.ld: the functions that a command-line start runs (the headless
# restore of the window's fields and a run over an empty list, with and without a
# named output), in the order the profiler first names them, so that the link puts them side by side
# at the front of the program's code. A start then touches a few dozen pages of code
# instead of pieces of most of them.
#
#   bash scripts/startorder.sh [build folder, default build]
#
# A maintainer's step after changes on the start's path: a function the list misses
# only stays where it was, and a name that no longer exists matches nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.sh"
pendrel_need_packages "${PENDREL_PROFILE_PACKAGES[@]}"

build=${1:-$root/build}
binary=$(realpath "$build")/app/pendrel
[ -x "$binary" ] || { echo "no $binary: build it first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config"
: >"$work/empty.m3u"
profile() {
  (cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" valgrind --tool=callgrind --demangle=no \
    --callgrind-out-file="$work/profile.$1" "$binary" "${@:2}" </dev/null >/dev/null 2>&1)
}
profile 1 -q -y empty.m3u
profile 2 -q -y -o out.txt empty.m3u

python3 - "$binary" "$work/profile.1" "$work/profile.2" >"$root/app/StartOrder.ld" <<'EOF'
import re, subprocess, sys
binary, profiles = sys.argv[1], sys.argv[2:]
names, seen = [], set()
# The program's own functions, by the names of its symbols: the profiler credits the
# functions already moved to the front to no file it knows, so it is not asked.
defined = set()
for line in subprocess.run(['nm', '--defined-only', '--format=posix', binary], capture_output=True, text=True,
                           check=True).stdout.splitlines():
    fields = line.split()
    if len(fields) >= 2 and fields[1] in 'TtWw':
        defined.add(fields[0])
for profile in profiles:
    functions = {}
    for line in open(profile):
        m = re.match(r'^(c?fn)=\((\d+)\)(?: (.*))?', line)
        if not m:
            continue
        if m.group(3):
            functions[m.group(2)] = m.group(3).strip().split("'")[0]
        name = functions.get(m.group(2))
        if m.group(1) == 'fn' and name in defined and name not in seen:
            seen.add(name)
            names.append(name)
print('/* Made by scripts/startorder.sh: the functions a command-line start runs, put')
print('   at the front of the program\'s code (built with one section for each')
print('   function). */')
print('SECTIONS')
print('{')
print('  .text.start :')
print('  {')
for name in names:
    print('    *(.text.%s)' % name)
print('  }')
print('}')
print('INSERT BEFORE .text;')
EOF
echo "app/StartOrder.ld: $(grep -c '^    \*' "$root/app/StartOrder.ld") functions"
