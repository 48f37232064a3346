# startup_order.py PROGRAM PROFILE...: the mangled names of PROGRAM's functions
# that ran in the callgrind PROFILEs, in the order the profiles first name them.
import re
import subprocess
import sys

program, profiles = sys.argv[1], sys.argv[2:]
ran, seen = [], set()
for profile in profiles:
    objects, functions, current = {}, {}, None
    for line in open(profile, errors="replace"):
        m = re.match(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, ident, name = m.groups()
        table = objects if kind.endswith("ob") else functions
        if name:
            table[ident] = name
        if kind == "ob":
            current = objects[ident]
        elif kind == "fn" and current and current.endswith("/" + program.rsplit("/", 1)[-1]):
            if functions[ident] not in seen:
                seen.add(functions[ident])
                ran.append(functions[ident])


def symbols(*flags):
    out = subprocess.run(["nm", "--defined-only", *flags, program], capture_output=True, text=True, check=True)
    for line in out.stdout.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tTwW":
            yield parts[0], parts[2]


# callgrind names functions as nm -C does; the link wants them mangled.
by_address = {}
for address, name in symbols():
    by_address.setdefault(address, []).append(name)
at = {}
for address, name in symbols("-C"):
    at.setdefault(name, []).append(address)
order = []
for name in ran:
    for address in at.get(name, []):
        for mangled in by_address.get(address, []):
            if mangled not in order:
                order.append(mangled)
print("\n".join(order))
