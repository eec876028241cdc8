#!/usr/bin/env python3
"""Adds an instruction counter to a module in wasm2wat's text form.

  wasm_instrument.py IN.wat OUT.wat

Each straight run of a function's instructions adds its length to a
mutable i64 global, exported as "instructions", on entry: a run ends after
every instruction that may go elsewhere or be gone to (block, loop, if,
else, end and the branches, return, unreachable), so a run is either
executed whole or not begun. Every instruction counts one, except the
markers block, loop, else and end, which do no work of their own; the
counter's own instructions are not counted.
"""
import sys

# Instructions after which the next one may start a run of its own.
RUN_ENDS = {"block", "loop", "if", "else", "end", "br", "br_if", "br_table", "return",
            "unreachable", "return_call", "return_call_indirect"}
UNCOUNTED = {"block", "loop", "else", "end"}
COUNTER = "$instructions"


def balance(text):
    return text.count("(") - text.count(")")


def instrument_body(lines, indent):
    """The body's instruction lines with the counter's additions."""
    runs, current = [], []
    for line in lines:
        current.append(line)
        if line.split()[0] in RUN_ENDS:
            runs.append(current)
            current = []
    runs.append(current)
    out = []
    for run in runs:
        counted = sum(1 for line in run if line.split()[0] not in UNCOUNTED)
        if counted:
            out += [indent + "global.get " + COUNTER, indent + "i64.const %d" % counted,
                    indent + "i64.add", indent + "global.set " + COUNTER]
        out += [indent + line for line in run]
    return out


def main(source, target):
    lines = open(source).read().split("\n")
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.startswith("  (func") or balance(line) == 0:
            out.append(line)
            continue
        out.append(line)
        depth, body = balance(line), []
        while depth > 0:
            text = lines[i]
            i += 1
            depth += balance(text)
            stripped = text.strip()
            if depth == 0:
                stripped = stripped[:-1].rstrip()  # the function's closing parenthesis
            if stripped.startswith("(local"):
                out.append(text if depth else text.rstrip()[:-1])
            elif stripped:
                body.append(stripped)
        out += instrument_body(body, "    ")
        out[-1] += ")"
    # The counter after the module's own globals, so that their numbers stay.
    while not out[-1].strip():
        out.pop()
    out[-1] = out[-1][:-1]  # the module's closing parenthesis
    out += ["  (global %s (mut i64) (i64.const 0))" % COUNTER,
            '  (export "instructions" (global %s)))' % COUNTER]
    open(target, "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
