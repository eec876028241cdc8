// studio-core.d.ts held to studio-core.js: every function the Studio
// interface declares is the module's, with the parameters it takes, and
// each result has the fields its interface declares, no more and none
// missing. A small reader of the declarations' own plain form, no
// TypeScript compiler.
//   node types_test.js STUDIO_CORE_WASM DLL_DIR
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const StudioCore = require('../../tools/studio/studio-core.js');

const [wasmPath, dllDir] = process.argv.slice(2);
const declarations = fs.readFileSync(path.join(__dirname, '..', '..', 'tools', 'studio', 'studio-core.d.ts'), 'utf8')
  .replace(/\/\*[\s\S]*?\*\//g, '').replace(/\/\/.*$/gm, '');

// The text inside the braces that open at `at`.
function braced(text, at) {
  let depth = 0;
  for (let i = at; i < text.length; ++i) {
    if (text[i] === '{') ++depth;
    else if (text[i] === '}' && --depth === 0) return text.slice(at + 1, i);
  }
  throw new Error('unbalanced braces');
}
// interface name -> {base, body} with the bodies' own nested types folded away.
const interfaces = new Map();
for (const m of declarations.matchAll(/interface (\w+)(?: extends (\w+))? \{/g)) {
  let body = braced(declarations, m.index + m[0].length - 1);
  while (/\{[^{}]*\}/.test(body)) body = body.replace(/\{[^{}]*\}/g, 'T');
  interfaces.set(m[1], { base: m[2] || null, body });
}
// {name: optional} of an interface's fields, its base's with them.
function fields(name) {
  const declared = interfaces.get(name);
  assert.ok(declared, 'no interface ' + name);
  const own = {};
  for (const part of declared.body.split(';')) {
    const field = part.match(/^\s*(\w+)(\?)?:/);
    if (field) own[field[1]] = !!field[2];
  }
  return Object.assign(declared.base ? fields(declared.base) : {}, own);
}
// The Studio interface's functions: name -> {required, all, returns}.
function methods() {
  const out = new Map();
  const body = declarations.slice(declarations.indexOf('interface Studio {'));
  for (const m of braced(body, body.indexOf('{')).matchAll(/(\w+)\(([^)]*)\): (\w+);/g)) {
    const params = m[2].split(',').map((p) => p.trim()).filter(Boolean);
    out.set(m[1], { required: params.filter((p) => !/^\w+\?:/.test(p)).length, all: params.length, returns: m[3] });
  }
  return out;
}

let core, calls;
test.before(async () => {
  core = await StudioCore.load(fs.readFileSync(wasmPath));
  const template = new Uint8Array(fs.readFileSync(path.join(dllDir, 'brevane.dll')));
  const smileys = new Uint8Array(fs.readFileSync(path.join(dllDir, 'smileys.dll')));
  const files = core.unpack(template, 'brevane.dll').files;
  const pictures = core.unpack(smileys, 'smileys.dll').files;
  const values = core.parseIni(files['skin.ini']).values;
  // Each function on inputs it takes: what every field of its result is made from.
  calls = {
    contract: () => core.contract(),
    inspect: () => core.inspect(template, 'brevane.dll'),
    check: () => core.check(template, 'brevane.dll'),
    preview: () => core.preview(template, 'brevane.dll', { scale: 2 }),
    convertPng: () => core.convertPng(files['note.png'], 'note.png'),
    decodePng: () => core.decodePng(files['icons.png'], 'icons.png'),
    parseIni: () => core.parseIni(files['skin.ini']),
    formatIni: () => core.formatIni(values),
    editIni: () => core.editIni(files['skin.ini'], [{ name: 'pin', numbers: [123, -2, 156, 43] }]),
    pack: () => core.pack(files, template, 'brevane.dll'),
    compose: () => core.compose(files),
    skin: () => core.skin(files, template, 'brevane.dll'),
    unpack: () => core.unpack(template, 'brevane.dll'),
    emoticons: () => core.emoticons(smileys, 'smileys.dll'),
    // Its own picture again: the library as it was.
    replaceEmoticon: () => core.replaceEmoticon(smileys, 8001, pictures['8001.png'], 'smileys.dll', '8001.png'),
  };
});

test('the Studio interface declares every function of the module, with the parameters each takes', () => {
  const declared = methods();
  const own = Object.getOwnPropertyNames(Object.getPrototypeOf(core));
  const api = Object.keys(calls);
  assert.deepEqual([...declared.keys()].sort(), api.slice().sort());
  for (const [name, m] of declared) {
    assert.ok(own.includes(name), name + ' is not the module\'s');
    assert.ok(core[name].length >= m.required && core[name].length <= m.all,
              name + ' takes ' + core[name].length + ' parameters, declared ' + m.required + ' to ' + m.all);
  }
});

test('each result has the fields its interface declares, no more and none missing', () => {
  for (const [name, m] of methods()) {
    const result = calls[name]();
    assert.equal(result.ok, true, name + ': ' + JSON.stringify(result.findings));
    const want = fields(m.returns);
    for (const key of Object.keys(result)) assert.ok(key in want, name + ' gives ' + key + ', not in ' + m.returns);
    for (const [key, optional] of Object.entries(want))
      assert.ok(optional || key in result, name + ' lacks ' + m.returns + '.' + key);
  }
});

test('the records inside the results have their declared fields', () => {
  const skin = calls.skin();
  const nested = [['Contract', calls.contract()], ['IniValue', calls.parseIni().values[0]],
                  ['LayoutRect', skin.rects[0]], ['Emoticon', calls.emoticons().emoticons[0]],
                  ['ContractValue', calls.contract().values[0]], ['ContractImage', calls.contract().images[0]]];
  const finding = core.parseIni('pin = 1').findings[0];
  nested.push(['Finding', finding], ['FindingSubject', finding.subject]);
  for (const [type, record] of nested) {
    const want = fields(type);
    assert.deepEqual(Object.keys(record).sort(), Object.keys(want).filter((k) => k in record || !want[k]).sort(), type);
  }
});
