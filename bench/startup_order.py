# startup_order.py PROGRAM PROFILE...: the mangled names of PROGRAM's functions
# that ran in the callgrind PROFILEs (--dump-instr=yes --compress-pos=no), in
# the order the profiles first show them. Each instruction counts for the
# function whose symbol holds it, so a function reached by a jump counts too.
import bisect
import collections
import re
import subprocess
import sys

program, profiles = sys.argv[1], sys.argv[2:]
name = program.rsplit("/", 1)[-1]

symbols = []  # (address, size, mangled, demangled)
nm = subprocess.run(["nm", "-S", "--defined-only", program], capture_output=True, text=True, check=True)
dem = subprocess.run(["c++filt"], input=nm.stdout, capture_output=True, text=True, check=True)
for raw, shown in zip(nm.stdout.splitlines(), dem.stdout.splitlines()):
    parts, named = raw.split(" ", 3), shown.split(" ", 3)
    if len(parts) == 4 and parts[2] in "tTwW":
        symbols.append((int(parts[0], 16), int(parts[1], 16), parts[3], named[3]))
symbols.sort()
starts = [s[0] for s in symbols]
entry = collections.defaultdict(list)
for address, _, _, shown in symbols:
    entry[shown].append(address)

order, seen = [], set()
for profile in profiles:
    objects, functions, current, fn = {}, {}, None, None
    runs = []  # (function as callgrind names it, instruction address), in the profile's order
    for line in open(profile, errors="replace"):
        m = re.match(r"^(c?ob|c?fn|jfi|jfn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if m:
            kind, ident, text = m.groups()
            table = objects if kind.endswith("ob") else functions
            if text:
                table[ident] = text
            if kind == "ob":
                current = objects[ident]
            elif kind == "fn":
                fn = functions[ident] if current and current.endswith("/" + name) else None
            continue
        if fn and line.startswith("0x"):
            runs.append((fn, int(line.split()[0], 16)))
    # Where valgrind loaded the program: what most functions' lowest address says.
    lowest = {}
    for fn, address in runs:
        lowest[fn] = min(address, lowest.get(fn, address))
    bases = collections.Counter(low - a for fn, low in lowest.items() for a in entry.get(fn, []))
    if not bases:
        continue
    base = bases.most_common(1)[0][0]
    for _, address in runs:
        i = bisect.bisect_right(starts, address - base) - 1
        if i >= 0 and address - base < symbols[i][0] + max(symbols[i][1], 1):
            mangled = symbols[i][2]
            if mangled not in seen:
                seen.add(mangled)
                order.append(mangled)
print("\n".join(order))
