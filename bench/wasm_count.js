// Counts the wasm instructions of warm decodes in a module that
// bench/wasm_instrument.py gave a counter, under Node:
//
//   node bench/wasm_count.js MODULE N NAME=FILE.png...
//
// For each image and decoder (zlib where the module has it built in), one
// decode warms a fresh instance up, then the counter is read around N - 1
// more; prints instructions per decode.
'use strict';
const fs = require('fs');

const allDecoders = [
  { name: 'ours', id: 0 },
  { name: 'inflate-ours', id: 1 },
  { name: 'zlib', id: 2 },
];

function start(module) {
  const e = new WebAssembly.Instance(module, {}).exports;
  e._initialize();
  return e;
}

function main(argv) {
  if (argv.length < 3) {
    process.stderr.write('usage: node wasm_count.js MODULE N NAME=FILE.png...\n');
    process.exit(2);
  }
  const module = new WebAssembly.Module(fs.readFileSync(argv[0]));
  const n = Number(argv[1]);
  if (!(n >= 2)) throw new Error('N below 2');
  const images = argv.slice(2).map((item) => {
    const at = item.indexOf('=');
    return { name: item.slice(0, at), file: item.slice(at + 1) };
  });
  const decoders = allDecoders.filter((d) => d.id !== 2 || start(module).count_has_zlib());
  let header = 'image       ';
  for (const d of decoders) header += ' ' + d.name.padStart(14);
  console.log(header + '   (wasm instructions per decode, ' + (n - 1) + ' warm decodes)');
  for (const image of images) {
    const png = fs.readFileSync(image.file);
    let row = image.name.padEnd(12);
    for (const d of decoders) {
      // A fresh instance per decoder, so that neither warms the other.
      const e = start(module);
      const block = e.count_alloc(png.length);
      if (!block) throw new Error('no memory for ' + image.file);
      new Uint8Array(e.memory.buffer).set(png, block);
      if (!e.count_load(block, png.length) || !e.count_run(d.id, 1))
        throw new Error(d.name + ' could not decode ' + image.file);
      const before = e.instructions.value;
      if (!e.count_run(d.id, n - 1)) throw new Error(d.name + ' could not decode ' + image.file);
      const count = (e.instructions.value - before) / BigInt(n - 1);
      row += ' ' + String(count).padStart(14);
    }
    console.log(row);
  }
}

main(process.argv.slice(2));
