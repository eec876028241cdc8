// Runs a wasm32-wasi command under Node's WASI, with the arguments after
// the module's path, and exits with its status. Each --dir folder is open
// to it under its own path; of the environment it sees CI alone.
//   node run_wasi.js [--dir FOLDER]... MODULE.wasm [ARG...]
'use strict';
const fs = require('node:fs');
const { WASI } = require('node:wasi');

let argv = process.argv.slice(2);
const preopens = {};
while (argv[0] === '--dir') {
  preopens[argv[1]] = argv[1];
  argv = argv.slice(2);
}
const [path, ...args] = argv;
const env = process.env.CI === undefined ? {} : { CI: process.env.CI };
const wasi = new WASI({ version: 'preview1', args: [path, ...args], env, preopens, returnOnExit: true });
const instance = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(path)),
                                          wasi.getImportObject());
process.exitCode = wasi.start(instance);
