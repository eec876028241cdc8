// The studio's core under Node: each function of studio-core.js once, on the
// built libraries, and the bad inputs the page must survive.
//   node core_test.js STUDIO_CORE_WASM DLL_DIR [SKINTOOL]
// With SKINTOOL (the native build's), pack is compared byte for byte with
// `skintool pack` of the same folder.
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const StudioCore = require('../../tools/studio/studio-core.js');

const [wasmPath, dllDir, skintoolPath] = process.argv.slice(2);
// Without the native build the comparison is skipped, except in CI.
const skintool = skintoolPath && fs.existsSync(skintoolPath) ? skintoolPath : undefined;
if (skintoolPath && !skintool) {
  if (process.env.CI === 'true') throw new Error(skintoolPath + ' is missing: build the native preset first');
  console.log('# SKIPPED: ' + skintoolPath + ' is missing, so pack is not compared with skintool pack');
}
const template = new Uint8Array(fs.readFileSync(path.join(dllDir, 'brevane.dll')));
const smileys = new Uint8Array(fs.readFileSync(path.join(dllDir, 'smileys.dll')));
const fixtures = path.join(__dirname, '..', 'fixtures');

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  let crc = 0xffffffff;
  for (const b of body) crc = crcTable[(crc ^ b) & 0xff] ^ (crc >>> 8);
  const out = Buffer.alloc(body.length + 8);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE((crc ^ 0xffffffff) >>> 0, body.length + 4);
  return out;
}
// An 8-bit RGB PNG of width x height from pixel(x, y) -> [r, g, b].
function rgbPng(width, height, pixel, declared = [width, height]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(declared[0], 0);
  header.writeUInt32BE(declared[1], 4);
  header[8] = 8, header[9] = 2;
  const rows = [];
  for (let y = 0; y < height; ++y) {
    rows.push(0);
    for (let x = 0; x < width; ++x) rows.push(...pixel(x, y));
  }
  return new Uint8Array(Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.from(rows))), chunk('IEND', Buffer.alloc(0))]));
}

let core;
test.before(async () => { core = await StudioCore.load(fs.readFileSync(wasmPath)); });

test('the built-in skin opens, checks clean and composes with its layout', () => {
  const info = core.inspect(template, 'brevane.dll');
  assert.equal(info.ok, true);
  assert.equal(info.kind, 'skin');
  const check = core.check(template, 'brevane.dll');
  assert.deepEqual(check.findings, []);
  assert.equal(check.ok, true);
  const preview = core.preview(template, 'brevane.dll', { scale: 2 });
  assert.equal(preview.ok, true, JSON.stringify(preview.findings));
  assert.equal(preview.rgba.length, preview.width * preview.height * 4);
  assert.deepEqual(preview.rects.map((r) => r.name).slice(0, 3), ['text area', 'pin', 'cell 1']);
});

test('unpack, skin.ini both ways and pack give the folder back as skintool pack packs it', () => {
  const unpacked = core.unpack(template, 'brevane.dll');
  assert.equal(unpacked.ok, true, JSON.stringify(unpacked.findings));
  assert.deepEqual(Object.keys(unpacked.files).sort(), [...StudioCore.kSkinFiles].sort());
  const iniText = new TextDecoder().decode(unpacked.files['skin.ini']);
  const ini = core.parseIni(iniText);
  assert.equal(ini.ok, true);
  assert.equal(ini.values.length, 15);
  assert.equal(core.formatIni(ini.values).text, iniText);

  const packed = core.pack(unpacked.files, template, 'brevane.dll');
  assert.equal(packed.ok, true, JSON.stringify(packed.findings));
  assert.equal(core.check(packed.dll, 'skin.dll').ok, true);
  if (skintool) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-'));
    for (const [file, bytes] of Object.entries(unpacked.files)) fs.writeFileSync(path.join(dir, file), bytes);
    execFileSync(skintool, ['pack', dir, '-o', path.join(dir, 'skin.dll'), '--template',
      path.join(dllDir, 'brevane.dll')]);
    assert.deepEqual(packed.dll, new Uint8Array(fs.readFileSync(path.join(dir, 'skin.dll'))));
  }

  // The text area moved off the paper: pack refuses, naming the line.
  const line = iniText.split('\n').findIndex((l) => l.startsWith('text area'));
  const moved = iniText.split('\n').map((l, i) => (i === line ? 'text area = 300, 300, 400, 400' : l)).join('\n');
  const refused = core.pack({ ...unpacked.files, 'skin.ini': moved }, template, 'brevane.dll');
  assert.equal(refused.ok, false);
  assert.equal(refused.dll, undefined);
  assert.ok(refused.findings.some((f) => f.place === 'skin.ini:' + (line + 1)), JSON.stringify(refused.findings));

  // The studio's one call per edit: the same library as pack, and a note
  // composed even while a check fails, the text area where skin.ini puts it.
  const edited = core.skin(unpacked.files, template, 'brevane.dll');
  assert.deepEqual(edited.dll, packed.dll);
  const broken = core.skin({ ...unpacked.files, 'skin.ini': moved }, template, 'brevane.dll');
  assert.equal(broken.ok, false);
  assert.equal(broken.dll, null);
  assert.deepEqual(broken.findings, refused.findings);
  assert.equal(broken.rgba.length, broken.width * broken.height * 4);
  assert.deepEqual(broken.rects.find((r) => r.name === 'text area'),
    { name: 'text area', id: 25010, left: 300, top: 300, right: 400, bottom: 400 });
  assert.equal(broken.width, 400);
});

test('a palette Adam7 PNG is converted and reported as pack reports it', () => {
  // Seven round icons on the key colour, 112 x 16, 4-bit palette, Adam7.
  const bytes = new Uint8Array(fs.readFileSync(path.join(fixtures, 'icons_palette4_adam7.png')));
  const r = core.convertPng(bytes, 'icons.png');
  assert.equal(r.ok, true, JSON.stringify(r.findings));
  assert.equal(r.converted, true);
  assert.match(r.conversion, /^icons\.png: converted from palette, 4-bit, Adam7 to 8-bit RGB\+alpha$/);
  // Held to pack's size, before anything is decoded.
  const small = core.convertPng(new Uint8Array(fs.readFileSync(path.join(fixtures, 'palette2_adam7.png'))), 'icons.png');
  assert.equal(small.findings[0].text, 'icons.png: got 5 x 3 pixels, expected 112 x 16');
  assert.deepEqual([...r.png.subarray(1, 4)], [80, 78, 71]);
});

test('each part has its rule, and any PNG decodes as it is for its panel', () => {
  const rules = core.rules();
  assert.deepEqual(rules.images.map((r) => r.file), ['note.png', 'icons.png', 'glyphs.png', 'buttons.png']);
  assert.equal(rules.values.length, 15);
  assert.match(rules.values.find((r) => r.name === 'button strip').rule, /exactly 146 x 14/);
  assert.match(rules.values.find((r) => r.name === 'pin').rule, /reaches row 0/);
  const icons = core.decodePng(new Uint8Array(fs.readFileSync(path.join(fixtures, 'icons_palette4_adam7.png'))), 'i.png');
  assert.deepEqual([icons.width, icons.height, icons.rgba.length], [112, 16, 112 * 16 * 4]);
  assert.deepEqual([...icons.rgba.subarray(0, 4)], [255, 0, 255, 255]);
  assert.match(core.decodePng(new TextEncoder().encode('hello'), 'x.png').findings[0].text, /^x\.png: not a PNG file/);
});

// The library laid out as a PE32+ one: the 64-bit image base and stack and
// heap sizes, and 14 data directories, so that the optional header keeps
// its size and every table its place.
function asPe32Plus(library) {
  const bytes = library.slice(), view = new DataView(bytes.buffer);
  const optional = view.getUint32(0x3c, true) + 24;
  const directories = bytes.slice(optional + 96, optional + 96 + 14 * 8);
  const sizes = [0, 1, 2, 3].map((i) => view.getUint32(optional + 72 + 4 * i, true));
  view.setUint16(optional, 0x20b, true);
  view.setBigUint64(optional + 24, BigInt(view.getUint32(optional + 28, true)), true);
  sizes.forEach((size, i) => view.setBigUint64(optional + 72 + 8 * i, BigInt(size), true));
  view.setUint32(optional + 104, 0, true);
  view.setUint32(optional + 108, 14, true);
  bytes.set(directories, optional + 112);
  return bytes;
}

test('bad inputs give a message and leave the core working', () => {
  const pe32plus = asPe32Plus(template);
  const cases = [
    ['text named .png', () => core.convertPng(new TextEncoder().encode('hello'), 'note.png'), /not a PNG file/],
    ['truncated PNG', () => core.convertPng(rgbPng(8, 8, () => [1, 2, 3]).slice(0, 60), 'icons.png'),
      /a damaged PNG file: IDAT chunk of 17 bytes runs past the end/],
    ['30000 x 30000', () => core.convertPng(rgbPng(1, 1, () => [1, 2, 3], [30000, 30000]), 'icons.png'),
      /got 30000 x 30000 pixels, expected 112 x 16/],
    ['PE32+', () => core.check(pe32plus, 'wide.dll'), /^wide\.dll: a 64-bit \(PE32\+\) image/],
    ['emoticons as a skin', () => core.preview(smileys, 'smileys.dll'), /not a skin library/],
    ['text as a DLL', () => core.check(new TextEncoder().encode('MZ'), 'x.dll'), /not a library/],
  ];
  for (const [what, run, message] of cases) {
    const r = run();
    assert.equal(r.ok, false, what);
    assert.match(r.findings.map((f) => f.text).join('\n'), message, what);
    assert.equal(core.check(template, 'brevane.dll').ok, true, 'after ' + what);
  }
});

test('emoticons: 121 by id, one replaced by an 18 x 18 PNG, the library still checks', () => {
  const list = core.emoticons(smileys, 'smileys.dll');
  assert.equal(list.ok, true);
  assert.equal(list.emoticons.length, 121);
  assert.deepEqual([list.emoticons[0].id, list.emoticons[120].id], [8001, 8121]);
  const face = (x, y) => ((x === 0 || x === 17) && (y === 0 || y === 17) ? [255, 0, 255] : [x * 14, y * 14, 90]);
  const replaced = core.replaceEmoticon(smileys, 8007, rgbPng(18, 18, face), 'smileys.dll');
  assert.equal(replaced.ok, true, JSON.stringify(replaced.findings));
  assert.equal(core.check(replaced.library, 'smileys.dll').ok, true);
  const seven = core.emoticons(replaced.library, 'smileys.dll').emoticons.find((e) => e.id === 8007);
  assert.deepEqual([...seven.rgba.subarray((5 * 18 + 3) * 4, (5 * 18 + 3) * 4 + 4)], [42, 70, 90, 255]);

  const big = core.replaceEmoticon(smileys, 8007, rgbPng(19, 18, face), 'smileys.dll');
  assert.equal(big.ok, false);
  assert.match(big.findings[0].text, /got 19 x 18 pixels, expected 18 x 18/);
});

test('mutated libraries and PNGs give findings, never a trap', () => {
  // A fixed generator, so that a failure repeats.
  let seed = 20261218;
  const next = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff);
  const pngs = fs.readdirSync(fixtures).filter((f) => f.endsWith('.png'))
    .map((f) => new Uint8Array(fs.readFileSync(path.join(fixtures, f))));
  const traps = [];
  for (let round = 0; round < 300; ++round) {
    const library = (round % 2 ? template : smileys).slice();
    // Half of the changes in the headers, where the parsers look first.
    for (let k = 0, n = 1 + next() % 8; k < n; ++k) library[next() % (k % 2 ? 1024 : library.length)] = next() & 255;
    const png = pngs[round % pngs.length].slice();
    for (let k = 0, n = next() % 4; k < n; ++k) png[next() % png.length] = next() & 255;
    const results = [core.check(library, 'x.dll'), core.preview(library, 'x.dll'), core.unpack(library, 'x.dll'),
      core.emoticons(library, 'x.dll'), core.convertPng(png, round % 2 ? 'icons.png' : 'note.png')];
    for (const r of results)
      for (const f of r.findings) if (f.text.startsWith('internal error')) traps.push(round + ': ' + f.text);
  }
  assert.deepEqual(traps, []);
});
