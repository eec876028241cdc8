// Counts the wasm instructions of warm decodes in a module that
// bench/wasm_instrument.py gave a counter, under Node, or with --time
// times them in the module as built:
//
//   node bench/wasm_count.js [--time] MODULE N NAME=PATH...
//
// PATH.png is the image, PATH.zlib its IDAT data joined. For each image
// and each decoder the module has built in, one decode warms a fresh
// instance up, then the counter is read around N - 1 more; prints
// instructions per decode. Timed, the N - 1 decodes run in each of
// kTimedBatches batches, and the figure is the median batch's time per
// decode, in milliseconds.
'use strict';
const fs = require('fs');

const kTimedBatches = 11;

// Milliseconds per decode of the median of kTimedBatches batches of `n`.
function timePerDecode(e, index, n, fail) {
  const batches = [];
  for (let b = 0; b < kTimedBatches; ++b) {
    const start = process.hrtime.bigint();
    if (!e.count_run(index, n)) fail();
    batches.push(Number(process.hrtime.bigint() - start) / 1e6 / n);
  }
  batches.sort((x, y) => x - y);
  return batches[kTimedBatches >> 1];
}

function start(module) {
  const e = new WebAssembly.Instance(module, {}).exports;
  e._initialize();
  return e;
}

// The decoders' names, from the module itself: their index is what
// count_run takes.
function decoderNames(module) {
  const e = start(module);
  const names = [];
  for (let at; (at = e.count_decoder_name(names.length)) !== 0;) {
    const bytes = new Uint8Array(e.memory.buffer, at);
    names.push(Buffer.from(bytes.subarray(0, bytes.indexOf(0))).toString('latin1'));
  }
  return names;
}

// A copy of `bytes` in the instance's memory.
function place(e, bytes, what) {
  const block = e.count_alloc(bytes.length);
  if (!block) throw new Error('no memory for ' + what);
  new Uint8Array(e.memory.buffer).set(bytes, block);
  return block;
}

function main(argv) {
  const timed = argv[0] === '--time';
  if (timed) argv = argv.slice(1);
  if (argv.length < 3) {
    process.stderr.write('usage: node wasm_count.js [--time] MODULE N NAME=PATH...\n');
    process.exit(2);
  }
  const module = new WebAssembly.Module(fs.readFileSync(argv[0]));
  const n = Number(argv[1]);
  if (!(n >= 2)) throw new Error('N below 2');
  const images = argv.slice(2).map((item) => {
    const at = item.indexOf('=');
    return { name: item.slice(0, at), path: item.slice(at + 1) };
  });
  const names = decoderNames(module);
  let header = 'image       ';
  for (const name of names) header += ' ' + name.padStart(14);
  console.log(header + (timed ? '   (ms per decode, median of ' + kTimedBatches + ' batches of ' + (n - 1) +
                                ' warm decodes)'
                              : '   (wasm instructions per decode, ' + (n - 1) + ' warm decodes)'));
  for (const image of images) {
    const png = fs.readFileSync(image.path + '.png');
    const zlib = fs.readFileSync(image.path + '.zlib');
    let row = image.name.padEnd(12);
    names.forEach((name, index) => {
      // A fresh instance per decoder, so that neither warms the other.
      const e = start(module);
      const pngAt = place(e, png, image.path + '.png');
      const zlibAt = place(e, zlib, image.path + '.zlib');
      const fail = () => {
        throw new Error(name + ' could not decode ' + image.path + '.png');
      };
      if (!e.count_load(pngAt, png.length, zlibAt, zlib.length) || !e.count_run(index, 1)) fail();
      if (timed) {
        row += ' ' + timePerDecode(e, index, n - 1, fail).toFixed(3).padStart(14);
        return;
      }
      const before = e.instructions.value;
      if (!e.count_run(index, n - 1)) fail();
      const count = (e.instructions.value - before) / BigInt(n - 1);
      row += ' ' + String(count).padStart(14);
    });
    console.log(row);
  }
}

main(process.argv.slice(2));
