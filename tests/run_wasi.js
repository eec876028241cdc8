// Runs a wasm32-wasi command under Node's WASI, with the arguments after
// the module's path, and exits with its status.
//   node run_wasi.js MODULE.wasm [ARG...]
'use strict';
const fs = require('node:fs');
const { WASI } = require('node:wasi');

const [path, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [path, ...args], env: {}, returnOnExit: true });
const instance = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(path)),
                                          wasi.getImportObject());
process.exitCode = wasi.start(instance);
