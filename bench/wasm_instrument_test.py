#!/usr/bin/env python3
"""Checks wasm_instrument.py's counts on a module counted by hand.

  wasm_instrument_test.py

Each export runs a known number of instructions (the markers block, loop,
else and end not counted): both arms of an if, a loop left by br_if, each
target of a br_table with returns, and a call. The module goes through
wat2wasm and wasm2wat first, so the counter reads the text as it does a
real build's. Prints "SKIPPED: ..." where wabt or Node is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

MODULE = """
(module
  (func $choose (export "choose") (param i32) (result i32)
    local.get 0
    if (result i32)
      i32.const 10
      i32.const 1
      i32.add
    else
      i32.const 20
    end)
  (func $loop (export "loop") (param $n i32) (result i32) (local $s i32)
    block $out
      loop $top
        local.get $n
        i32.eqz
        br_if $out
        local.get $s
        local.get $n
        i32.add
        local.set $s
        local.get $n
        i32.const 1
        i32.sub
        local.set $n
        br $top
      end
    end
    local.get $s)
  (func $table (export "table") (param i32) (result i32)
    block $c
      block $b
        block $a
          local.get 0
          br_table $a $b $c
        end
        i32.const 100
        i32.const 1
        i32.add
        return
      end
      i32.const 200
      return
    end
    i32.const 300)
  (func (export "caller") (result i32)
    i32.const 3
    call $loop))
"""

# (export, argument or None, instructions it runs)
CASES = [
    ("choose", 1, 5), ("choose", 0, 3),
    ("loop", 0, 4), ("loop", 1, 16), ("loop", 5, 64),
    ("table", 0, 6), ("table", 1, 4), ("table", 2, 3), ("table", 9, 3),
    ("caller", None, 2 + 12 * 3 + 4),
]

RUN = """
const fs = require('fs');
const e = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(process.argv[1])), {}).exports;
for (const [name, arg] of JSON.parse(process.argv[2])) {
  const before = e.instructions.value;
  arg === null ? e[name]() : e[name](arg);
  console.log(String(e.instructions.value - before));
}
"""


def main():
    tools = [shutil.which(t) for t in ("wat2wasm", "wasm2wat", "node")]
    if not all(tools):
        print("SKIPPED: wabt's wat2wasm and wasm2wat and Node are needed")
        return 0
    wat2wasm, wasm2wat, node = tools
    with tempfile.TemporaryDirectory() as work:
        def path(name):
            return os.path.join(work, name)
        open(path("hand.wat"), "w").write(MODULE)
        subprocess.run([wat2wasm, path("hand.wat"), "-o", path("hand.wasm")], check=True)
        subprocess.run([wasm2wat, path("hand.wasm"), "-o", path("plain.wat")], check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "wasm_instrument.py"), path("plain.wat"),
                        path("counted.wat")], check=True)
        subprocess.run([wat2wasm, path("counted.wat"), "-o", path("counted.wasm")], check=True)
        calls = "[" + ",".join('["%s",%s]' % (n, "null" if a is None else a) for n, a, _ in CASES) + "]"
        counts = subprocess.run([node, "-e", RUN, path("counted.wasm"), calls], check=True,
                                capture_output=True, text=True).stdout.split()
    failed = 0
    for (name, arg, expected), got in zip(CASES, counts):
        if int(got) != expected:
            print("%s(%s): %s instructions counted, %d run" % (name, arg, got, expected))
            failed += 1
    if len(counts) != len(CASES):
        print("%d counts for %d calls" % (len(counts), len(CASES)))
        failed += 1
    print("%d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
