#!/usr/bin/env python3
"""Counts the include circles between the units of the program.

A unit is a .h/.cpp pair (or a lone header); unit A depends on unit B when
either file of A includes B's header. A circle is a set of units that reach
one another through such includes (a strongly connected component of more
than one unit). Each circle is printed with its units and the layers it
spans; the last line gives the counts.

    scripts/include-circles.py [source root]
"""
import os
import re
import sys

ROOTS = ("door", "kit", "platform", "tests/support")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer(unit):
    if unit.startswith("platform/host/"):
        return "host"
    if unit.startswith("platform/pc/"):
        return "pc"
    if unit.startswith("platform/"):
        return "services"
    if unit.startswith("tests/support/"):
        return "test host"
    return unit.split("/")[0]


def units(top):
    deps = {}
    for root in ROOTS:
        for folder, _, files in os.walk(os.path.join(top, root)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, top)
                unit = os.path.splitext(rel)[0]
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                targets = deps.setdefault(unit, set())
                for inc in INCLUDE.findall(text):
                    if inc.startswith("support/"):
                        inc = "tests/" + inc
                    other = os.path.splitext(inc)[0]
                    if other != unit:
                        targets.add(other)
    return {u: {d for d in ds if d in deps} for u, ds in deps.items()}


def circles(deps):
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]

    def visit(u):
        index[u] = low[u] = counter[0]
        counter[0] += 1
        stack.append(u)
        on.add(u)
        for v in sorted(deps[u]):
            if v not in index:
                visit(v)
                low[u] = min(low[u], low[v])
            elif v in on:
                low[u] = min(low[u], index[v])
        if low[u] == index[u]:
            component = []
            while True:
                v = stack.pop()
                on.discard(v)
                component.append(v)
                if v == u:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for u in sorted(deps):
        if u not in index:
            visit(u)
    return found


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    deps = units(top)
    found = circles(deps)
    crossing = 0
    for component in found:
        layers = sorted({layer(u) for u in component})
        if len(layers) > 1:
            crossing += 1
        print(f"{len(component)} units, layers {', '.join(layers)}: {' '.join(component)}")
    print(f"{len(deps)} units, {len(found)} include circles, {crossing} crossing a layer")


if __name__ == "__main__":
    main()
