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
  assert.deepEqual(Object.keys(unpacked.files).sort(),
    [...core.contract().images.map((i) => i.file), 'skin.ini'].sort());
  const iniText = new TextDecoder().decode(unpacked.files['skin.ini']);
  const ini = core.parseIni(iniText);
  assert.equal(ini.ok, true);
  assert.equal(ini.values.length, 15);
  assert.equal(core.formatIni(ini.values).text, iniText);
  // Each value crosses by its name: in any order the same text; a name
  // that is none, or one given twice, is refused.
  assert.equal(core.formatIni(ini.values.slice().reverse()).text, iniText);
  for (const values of [[...ini.values, { ...ini.values[0], name: 'nothing' }], [...ini.values, ini.values[3]], [{}]])
    assert.deepEqual(core.formatIni(values).findings.map((f) => f.rule), ['ini-value']);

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
  assert.ok(refused.findings.some((f) => f.file === 'skin.ini' && f.line === line + 1), JSON.stringify(refused.findings));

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

test("skin.ini edited: each value rewritten where it is written, every other byte kept", () => {
  const text = '\uFEFF; mine\r\n  Text Area=1,2,3,4  \r\nnonsense\r\ncredit = ' + 'x'.repeat(140) + '\r\n' +
    'vertical toolbar = 4294967296\r\ntext area = 9, 9, 9, 9\r\n; the end';
  const read = core.parseIni(text).values;
  const at = (values, name) => values.find((v) => v.name === name);
  assert.deepEqual([at(read, 'text area').given, at(read, 'vertical toolbar').given, at(read, 'pin').given],
    ['1,2,3,4', '4294967296', '']);
  assert.ok(at(read, 'credit').line < 0);
  const edited = core.editIni(text, [{ name: 'text area', numbers: [5, 6, 7, 8] },
    { name: 'credit', credit: ' spaced "quote"\n' }, { name: 'vertical toolbar', written: '1.5' },
    { name: 'pin', numbers: [1, -2, 3, 4] }, { name: 'vertical toolbar', written: '7' }]);
  assert.equal(edited.ok, true, JSON.stringify(edited.findings));
  edited.text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(edited.text);
  // The first line given is the one read and edited; the last edit of a
  // value wins; a value not given is added at the end.
  assert.equal(edited.text, '\uFEFF; mine\r\n  Text Area=5, 6, 7, 8  \r\nnonsense\r\n' +
    'credit = " spaced \\"quote\\"\\n"\r\nvertical toolbar = 7\r\ntext area = 9, 9, 9, 9\r\n; the end\npin = 1, -2, 3, 4\n');
  assert.equal(at(core.parseIni(edited.text).values, 'credit').text, ' spaced "quote"\n');
  // A value is one line; an edit names a value.
  for (const edits of [[{ name: 'vertical toolbar', written: '1\nicon count = 8' }], [{ name: 'nothing', written: '1' }],
                       [{ name: 'pin' }], 'pin'])
    assert.equal(core.editIni(text, edits).ok, false, JSON.stringify(edits));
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
  const rules = core.contract();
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

// The built-in skin's folder, with skin.ini's `name` line given `value`.
function builtInFolder() {
  const unpacked = core.unpack(template, 'brevane.dll');
  assert.equal(unpacked.ok, true, JSON.stringify(unpacked.findings));
  return unpacked.files;
}
function withValue(files, name, value) {
  const ini = files['skin.ini'];
  const lines = (typeof ini === 'string' ? ini : new TextDecoder().decode(ini)).split('\n');
  const at = lines.findIndex((l) => l.startsWith(name + ' ='));
  assert.ok(at >= 0, name);
  lines[at] = name + ' = ' + value;
  return { files: { ...files, 'skin.ini': lines.join('\n') }, line: at + 1 };
}
function valueOf(files, name) {
  return core.parseIni(files['skin.ini']).values.find((v) => v.name === name).numbers;
}
// A PNG of the given chunks after the signature: [type, data] pairs.
function pngOf(chunks) {
  return new Uint8Array(Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    ...chunks.map(([type, data]) => chunk(type, data))]));
}
function ihdr(width, height, depth = 8, colour = 2) {
  const h = Buffer.alloc(13);
  h.writeUInt32BE(width, 0), h.writeUInt32BE(height, 4), h[8] = depth, h[9] = colour;
  return h;
}

test('the contract is what the checks hold a skin to, on both sides of each bound', () => {
  const c = core.contract();
  const files = builtInFolder();
  const fixed = (name) => c.values.find((v) => v.name === name).fixedSize;
  const strip = valueOf(files, 'button strip'), glyphs = valueOf(files, 'glyph area'), cell = valueOf(files, 'cell 1');
  const rect = (r) => r.join(', ');
  const at = (r, width, height) => rect([r[0], r[1], r[0] + width, r[1] + height]);
  const credit = (units) => '"' + 'x'.repeat(units) + '"';
  // [what, skin.ini name, value, the rule broken or null]
  const cases = [
    ['button strip at its size', 'button strip', at(strip, fixed('button strip').width, fixed('button strip').height), null],
    ['button strip a pixel narrower', 'button strip', at(strip, fixed('button strip').width - 1, fixed('button strip').height), 'button-strip-size'],
    ['button strip a pixel taller', 'button strip', at(strip, fixed('button strip').width, fixed('button strip').height + 1), 'button-strip-size'],
    ['button strip ending at the lowest bottom', 'button strip',
      rect([strip[0], c.buttonStripLowestBottom - (strip[3] - strip[1]), strip[2], c.buttonStripLowestBottom]), null],
    ['button strip a pixel above it', 'button strip',
      rect([strip[0], c.buttonStripLowestBottom - 1 - (strip[3] - strip[1]), strip[2], c.buttonStripLowestBottom - 1]),
      'button-strip-bottom'],
    ['glyph area at its size', 'glyph area', at(glyphs, fixed('glyph area').width, fixed('glyph area').height), null],
    ['glyph area a pixel wider', 'glyph area', at(glyphs, fixed('glyph area').width + 1, fixed('glyph area').height), 'glyph-area-size'],
    ['cells at the least height', 'cells', c.cells.minHeight, null],
    ['cells a pixel lower', 'cells', c.cells.minHeight - 1, 'cell-height'],
    ['icon count as fixed', 'icon count', c.cells.count, null],
    ['icon count one more', 'icon count', c.cells.count + 1, 'icon-count'],
    ['credit at its most units', 'credit', credit(c.creditUnits), null],
    ['credit a unit over', 'credit', credit(c.creditUnits + 1), 'credit'],
  ];
  for (const [what, name, value, rule] of cases) {
    let edited;
    if (name === 'cells') {
      // The whole row at that height, its pitch kept.
      let text = files['skin.ini'];
      for (const id of c.cells.ids) {
        const v = c.values.find((x) => x.id === id), n = valueOf(files, v.name);
        text = withValue({ ...files, 'skin.ini': text }, v.name, rect([n[0], n[1], n[2], n[1] + value])).files['skin.ini'];
      }
      edited = { ...files, 'skin.ini': text };
    } else {
      edited = withValue(files, name, value).files;
    }
    const r = core.pack(edited, template, 'brevane.dll');
    const rules = r.findings.map((f) => f.rule);
    if (rule === null) assert.deepEqual(r.findings, [], what);
    else assert.ok(rules.includes(rule), what + ': ' + JSON.stringify(rules));
    // Every rule a finding names is one of the contract's.
    for (const f of r.findings) assert.ok(c.rules.some((x) => x.id === f.rule), f.rule);
  }

  // The cells' pitch: one cell a pixel off either way breaks the row.
  const cell2 = valueOf(files, 'cell 2');
  assert.equal(cell2[0] - cell[0], c.cells.pitch);
  for (const off of [-1, 1]) {
    const r = core.pack(withValue(files, 'cell 2', rect([cell2[0] + off, cell2[1], cell2[2] + off, cell2[3]])).files,
      template, 'brevane.dll');
    assert.deepEqual(r.findings.map((f) => [f.rule, f.subject.name]), [['cell-row', 'cell 2']]);
  }

  // The read limits: the bound taken, a byte past it refused, as skintool reads.
  const padded = (bytes, size) => {
    const out = new Uint8Array(size);
    out.set(bytes);
    out.fill(0x20, bytes.length);  // trailing spaces: a blank last line
    return out;
  };
  const ini = files['skin.ini'];
  assert.deepEqual(core.pack({ ...files, 'skin.ini': padded(ini, c.limits.skinIni) }, template, 'b.dll').findings, []);
  const overIni = core.pack({ ...files, 'skin.ini': padded(ini, c.limits.skinIni + 1) }, template, 'b.dll');
  assert.deepEqual(overIni.findings.map((f) => [f.file, f.rule]).slice(0, 1), [['skin.ini', 'file-read']]);
  assert.equal(overIni.findings[0].text, 'skin.ini: cannot read the file: larger than ' + c.limits.skinIni + ' bytes');
  for (const [size, refused] of [[c.limits.imageFile, false], [c.limits.imageFile + 1, true]]) {
    const big = new Uint8Array(size);
    big.set(files['icons.png']);
    const r = core.pack({ ...files, 'icons.png': big }, template, 'b.dll');
    const read = r.findings.filter((f) => f.file === 'icons.png').map((f) => f.rule);
    assert.deepEqual(read, [refused ? 'file-read' : 'author-png'], String(size));
  }
});

test('findings are records: file, line, subject, what they point at and a suggestion that passes', () => {
  const c = core.contract();
  const files = builtInFolder();
  const moved = withValue(files, 'text area', '300, 300, 400, 400');
  const r = core.skin(moved.files, template, 'brevane.dll');
  const f = r.findings.find((x) => x.subject && x.subject.name === 'text area');
  assert.deepEqual([f.file, f.line, f.subject, f.box, f.rule],
    ['skin.ini', moved.line, { kind: 'rect', type: 'DORV_DIM', id: 25010, name: 'text area' },
      { left: 300, top: 300, right: 400, bottom: 400 }, 'inside-note']);
  // The message leaves the resource to the line, which names it.
  assert.equal(f.text, 'skin.ini:' + moved.line + ': DORV_DIM 25010 (300, 300, 400, 400): ' + f.message);

  // A pixel near the key colour in the icons: the image, and the pixel.
  const icons = core.decodePng(files['icons.png'], 'icons.png');
  const rgba = icons.rgba.slice();
  rgba.set([250, 10, 250, 255], (3 * icons.width + 40) * 4);
  const near = rgbaPng(icons.width, icons.height, rgba);
  const p = core.pack({ ...files, 'icons.png': near }, template, 'b.dll').findings;
  assert.deepEqual(p.map((x) => [x.file, x.subject.kind, x.subject.name, x.pixel, x.rule]),
    [['icons.png', 'image', 'icons.png', { x: 40, y: 3 }, 'near-key-colour']]);

  // Suggestions, across the layout's checks: each is made only when the
  // value passes every check, and applying it leaves its subject clean.
  const strip = valueOf(files, 'button strip'), pin = valueOf(files, 'pin'), glyphs = valueOf(files, 'glyph area');
  const broken = [
    ['glyph area', [glyphs[0], glyphs[1], glyphs[0] + 20, glyphs[1] + 12]],
    ['glyph area', [pin[2] - 10, 0, pin[2], 10]],  // the fit at the pin's right runs onto key colour
    ['glyph area', [0, 0, 0, 0]],
    ['button strip', [strip[0], strip[1], strip[2] - 3, strip[3]]],
    ['button strip', [20, 150, 166, 164]],
    ['pin', [141, pin[1], pin[2], pin[3]]],
    ['pin', [60, -3, 70, 12]],
    ['icon count', [8, 0, 0, 0]],
  ];
  let suggested = 0;
  for (const [name, value] of broken) {
    const edited = withValue(files, name, value.slice(0, name === 'icon count' ? 1 : 4).join(', ')).files;
    const found = core.pack(edited, template, 'b.dll').findings.filter((x) => x.subject && x.subject.name === name);
    assert.ok(found.length, name + ' ' + value);
    for (const s of found.filter((x) => x.suggestion)) {
      ++suggested;
      const kind = c.values.find((v) => v.name === name).kind;
      const mended = withValue(files, name, (kind === 'count' ? s.suggestion.slice(0, 1) : s.suggestion).join(', '));
      const after = core.pack(mended.files, template, 'b.dll').findings;
      assert.deepEqual(after.filter((x) => x.subject && x.subject.name === name), [], name + ' ' + s.suggestion);
    }
  }
  assert.ok(suggested >= 3, 'some of the table has suggestions');
});

test("unpack's findings are records: the library as the file, the resource as the subject", () => {
  // A library with no resources at all: about the library as a whole.
  const pe = new DataView(template.buffer).getUint32(0x3c, true);
  const bare = template.slice();
  bare.fill(0, pe + 24 + 96 + 16, pe + 24 + 96 + 24);
  const none = core.unpack(bare, 'bare.dll');
  assert.equal(none.ok, false);
  assert.deepEqual(none.findings.map((f) => [f.text, f.file, f.subject, f.rule]),
    [['bare.dll: neither a skin library nor an emoticon library', 'bare.dll', null, 'unpack']]);

  // One emoticon's bitmap header broken: that bitmap is the subject.
  const side = core.contract().emoticons.side;
  const header = [40, 0, 0, 0, side, 0, 0, 0];
  const broken = smileys.slice();
  const at = broken.findIndex((_, i) => header.every((b, k) => broken[i + k] === b));
  assert.ok(at > 0, 'a bitmap header in smileys.dll');
  broken[at] = 0;
  const one = core.unpack(broken, 'smileys.dll');
  assert.equal(one.ok, false);
  assert.equal(one.findings.length, 1, JSON.stringify(one.findings));
  const f = one.findings[0];
  assert.deepEqual([f.file, f.subject.kind, f.subject.type, f.rule], ['smileys.dll', 'emoticon', 'BITMAP', 'unpack']);
  assert.ok(f.message.startsWith('BITMAP ' + f.subject.id + ': '), f.message);
  assert.equal(f.text, 'smileys.dll: ' + f.message);
  assert.ok(core.contract().rules.some((r) => r.id === 'unpack'));
});

// An 8-bit RGBA PNG of top-down pixels.
function rgbaPng(width, height, rgba) {
  const rows = [];
  for (let y = 0; y < height; ++y) rows.push(Buffer.from([0]), Buffer.from(rgba.subarray(y * width * 4, (y + 1) * width * 4)));
  return pngOf([['IHDR', ihdr(width, height, 8, 6)], ['IDAT', zlib.deflateSync(Buffer.concat(rows))], ['IEND', Buffer.alloc(0)]]);
}

test('an emoticon replaced is refused exactly where pack refuses the picture in a folder', () => {
  const c = core.contract();
  const side = c.emoticons.side;
  const face = (x, y) => ((x === 0 || x === side - 1) && (y === 0 || y === side - 1) ? [255, 0, 255] : [x * 14, y * 14, 90]);
  const good = rgbPng(side, side, face);
  const withCrc = good.slice();
  withCrc[29] ^= 1;  // IHDR's CRC
  const idatAt = 8 + 25;
  const tRNS = new Uint8Array(Buffer.concat([Buffer.from(good.subarray(0, idatAt)), chunk('tRNS', Buffer.from([0, 0, 0, 0, 0, 0])),
    Buffer.from(good.subarray(idatAt))]));
  const see = (rgba) => { const out = new Uint8Array(side * side * 4); for (let i = 0; i < side * side; ++i) out.set(rgba(i), 4 * i); return out; };
  const huge = new Uint8Array(c.limits.imageFile + 1);
  huge.set(good);
  // [what, picture, the rule broken or null]
  const cases = [
    ['a clean picture', good, null],
    ['a wrong CRC', withCrc, 'author-png'],
    ['a tRNS chunk', tRNS, 'author-png'],
    ['a pixel wider', rgbPng(side + 1, side, face), 'author-png'],
    ['stated 30000 x 30000, never decoded', rgbPng(1, 1, () => [1, 2, 3], [30000, 30000]), 'author-png'],
    ['a pixel not opaque', rgbaPng(side, side, see((i) => [10, 20, 30, i === 40 ? 128 : 255])), 'author-png'],
    ['a corner not key colour', rgbPng(side, side, () => [10, 20, 30]), 'emoticon-corners'],
    ['past the read limit', huge, 'file-read'],
  ];
  const folder = core.unpack(smileys, 'smileys.dll').files;
  for (const [what, png, rule] of cases) {
    const replaced = core.replaceEmoticon(smileys, 8007, png, 'smileys.dll', 'face.png');
    const packed = core.pack({ ...folder, '8007.png': png }, smileys, 'smileys.dll');
    assert.equal(replaced.ok, rule === null, what + ': ' + JSON.stringify(replaced.findings));
    assert.equal(packed.ok, rule === null, what);
    const mine = (findings, file) => findings.filter((f) => f.file === file).map((f) => [f.rule, f.message]);
    assert.deepEqual(mine(replaced.findings, 'face.png'), mine(packed.findings, '8007.png'), what);
    if (rule) assert.equal(replaced.findings[0].rule, rule, what);
    if (rule === null) assert.deepEqual(replaced.library, packed.dll, what);
  }
});

test('a fault of a call is a finding with its rule, as every other result is', () => {
  const rules = new Set(core.contract().rules.map((r) => r.id));
  const fields = ['box', 'file', 'line', 'message', 'pixel', 'rule', 'subject', 'suggestion', 'text'];
  const png = core.unpack(smileys, 'smileys.dll').files['8007.png'];
  // [what, call, the rule]
  const cases = [
    ['an emoticon id past the range', () => core.replaceEmoticon(smileys, 9000, png, 'smileys.dll'), 'emoticon-set'],
    ['an id past 16 bits, 8007 below them', () => core.replaceEmoticon(smileys, 0x10000 + 8007, png, 'smileys.dll'),
      'emoticon-set'],
    ['a skin for an emoticon library', () => core.replaceEmoticon(template, 8007, png, 'brevane.dll'), 'library-kind'],
    ['text for an emoticon library', () => core.replaceEmoticon(new TextEncoder().encode('MZ'), 8007, png, 'x.dll'),
      'unpack'],
    ['an image the skin has not', () => core.convertPng(png, 'paper.png'), 'folder-kind'],
    ['no bytes', () => core.check('brevane.dll', 'brevane.dll'), 'file-read'],
    ['a folder file of no bytes', () => core.compose({ 'note.png': 5 }), 'file-read'],
  ];
  for (const [what, run, rule] of cases) {
    const r = run();
    assert.equal(r.ok, false, what);
    assert.deepEqual(r.findings.map((f) => f.rule), [rule], what + ': ' + JSON.stringify(r.findings));
    assert.ok(rules.has(rule), rule);
    assert.deepEqual(Object.keys(r.findings[0]).sort(), fields, what);
  }
  // The module stopped in a call (as where its memory ran out): a finding
  // of the rule memory, and the next call runs on a fresh instance.
  const instance = core.instance;
  core.instance = { exports: new Proxy(instance.exports, { get: (exports, name) => (name === 'studio_check'
    ? () => { throw new WebAssembly.RuntimeError('unreachable'); } : exports[name]) }) };
  const stopped = core.check(template, 'brevane.dll');
  assert.deepEqual([stopped.ok, stopped.findings.map((f) => f.rule)], [false, ['memory']]);
  assert.deepEqual(Object.keys(stopped.findings[0]).sort(), fields);
  assert.equal(core.instance, null);
  assert.equal(core.check(template, 'brevane.dll').ok, true);
  // A worker's own fault has the same shape.
  assert.deepEqual(StudioCore.fault('memory', 'internal error: x'), stopped.findings.length &&
    { ok: false, unshown: 0, findings: [{ ...stopped.findings[0], message: 'internal error: x', text: 'internal error: x' }] });
});

test('exhausted input and hostile counts: findings, sound state, the same instance after', () => {
  const files = builtInFolder();
  const instance = core.instance;
  // Five 32 MB inputs: each is past the image limit and refused by its size.
  const big = new Uint8Array(32 * 1024 * 1024).fill(0x41);
  const r = core.pack({ 'note.png': big, 'icons.png': big, 'glyphs.png': big, 'buttons.png': big, 'skin.ini': big },
    big, 'brevane.dll');
  assert.equal(r.ok, false);
  assert.deepEqual(r.findings.map((f) => f.rule).slice(0, 5), ['file-read', 'file-read', 'file-read', 'file-read', 'file-read']);
  assert.equal(core.instance, instance);
  assert.equal(core.check(template, 'brevane.dll').ok, true);

  // A folder of pictures at the image limit, more than the module's memory
  // holds: a finding before any work, and the same instance works on.
  const full = new Uint8Array(core.contract().limits.imageFile);
  const folder = {};
  for (let id = 8001; id <= 8040; ++id) folder[id + '.png'] = full;
  const exhausted = core.pack(folder, smileys, 'smileys.dll');
  assert.deepEqual([exhausted.ok, exhausted.findings.map((f) => f.rule)], [false, ['memory']]);
  assert.equal(core.instance, instance);
  assert.deepEqual(core.pack(files, template, 'brevane.dll').findings, []);

  // 262,144 bad lines: the first hundred, and how many more.
  const bad = 'nonsense\n'.repeat(262144);
  const many = core.pack({ ...files, 'skin.ini': bad.slice(0, core.contract().limits.skinIni) }, template, 'b.dll');
  assert.equal(many.findings.length, core.contract().limits.findingsShown);
  assert.ok(many.unshown > 100000, String(many.unshown));
  assert.deepEqual(many.findings[0].line, 1);
  assert.equal(core.instance, instance);
});

// The loader's rules reach the page through the same reader: each library
// crafted from the built skin is refused by the page's check with its
// cause, as skintool check refuses it.
function sectionHeader(bytes, name) {
  const view = new DataView(bytes.buffer), coff = view.getUint32(0x3c, true) + 4;
  const table = coff + 20 + view.getUint16(coff + 16, true);
  for (let i = 0; i < view.getUint16(coff + 2, true); ++i) {
    const at = table + 40 * i;
    if (new TextDecoder().decode(bytes.subarray(at, at + 8)).replace(/\0+$/, '') === name) return at;
  }
  throw new Error('no section ' + name);
}

test('libraries the loader refuses or serves wrongly are refused with their cause', () => {
  // The file offset of an RVA in the section named; the export directory
  // and the resource directory each start their section.
  const fileOffset = (v, header, rva) => rva - v.getUint32(header + 12, true) + v.getUint32(header + 20, true);
  const swap = (b, at, other, size) => {
    const first = b.slice(at, at + size);
    b.copyWithin(at, other, other + size);
    b.set(first, other);
  };
  const exportTable = (b, v, field) => {
    const edata = sectionHeader(b, '.edata'), dir = v.getUint32(edata + 20, true);
    return fileOffset(v, edata, v.getUint32(dir + field, true));
  };
  const cases = [
    ['section alignment below a page', (b, v) => v.setUint32(v.getUint32(0x3c, true) + 24 + 32, 0x400, true),
      /section alignment 0x400 with file alignment 0x200, expected the two equal below a page/],
    ['resources without read access', (b, v) => {
      const field = sectionHeader(b, '.rsrc') + 36;
      v.setUint32(field, (v.getUint32(field, true) & ~0x40000000) >>> 0, true);
    }, /section \.rsrc \(characteristics 0x80000040\) holds data but is mapped without read access/],
    ['resource types out of order', (b, v) => {
      const root = v.getUint32(sectionHeader(b, '.rsrc') + 20, true);
      swap(b, root + 16, root + 24, 8);
    }, /damaged resource directory: the table at 0x0 holds .* the loader searches by halves/],
    ['export names out of order', (b, v) => {
      const names = exportTable(b, v, 32), ordinals = exportTable(b, v, 36);
      swap(b, names, names + 4, 4);
      swap(b, ordinals, ordinals + 2, 2);
    }, /GetMarksCount after GetPNGSkin, expected the names in ascending order/],
    ['a forwarded export', (b, v) => {
      const dir = v.getUint32(sectionHeader(b, '.edata') + 20, true);
      v.setUint32(exportTable(b, v, 28) + 8, v.getUint32(dir + 12, true), true);
    }, /export 3 \(GetRectangle\) is forwarded to brevane\.dll/],
  ];
  for (const [what, patch, message] of cases) {
    const bytes = template.slice();
    patch(bytes, new DataView(bytes.buffer));
    const r = core.check(bytes, 'crafted.dll');
    assert.equal(r.ok, false, what);
    assert.match(r.findings.map((f) => f.text).join('\n'), message, what);
  }
});

test('a folder among thousands of other files packs as skintool pack packs it, and outside bytes come escaped', () => {
  const files = builtInFolder();
  const crowded = { ...files };
  for (let i = 0; i < 3000; ++i) crowded['x' + i] = new Uint8Array(0);
  const packed = core.pack(crowded, template, 'brevane.dll');
  assert.equal(packed.ok, true, JSON.stringify(packed.findings));
  assert.equal(packed.notes[0], 'ignored 3000 files: x0, x1, x10 and 2997 more ' +
    '(a skin folder holds note.png, icons.png, glyphs.png, buttons.png and skin.ini)');
  assert.deepEqual(packed.dll, core.pack(files, template, 'brevane.dll').dll);

  // The names alone first, as pack plans a listing: which files to read,
  // what is passed over, and a refusal that names its cause.
  const plan = (names) => core.call('studio_folder_plan', [{ folder: names.map((n) => ({
    name: { bytes: new TextEncoder().encode(n), limit: Infinity }, data: { bytes: new Uint8Array(0), limit: 0 } })) }]);
  const planned = plan(Object.keys(crowded));
  assert.deepEqual([planned.ok, planned.kind, planned.read, planned.notes],
    [true, 'skin', ['buttons.png', 'glyphs.png', 'icons.png', 'note.png', 'skin.ini'], packed.notes]);
  const limit = 100000;
  const tooMany = plan([...Object.keys(files), ...Array.from({ length: limit - 4 }, (_, i) => 'x' + i)]);
  assert.deepEqual([tooMany.ok, tooMany.refusal.startsWith('holds more than 100000 files')], [false, true]);
  assert.equal(plan(['a.txt']).refusal.startsWith('neither a skin folder'), true);

  // A palette of a part of an entry and a chunk type with a NUL: refused,
  // the type quoted escaped.
  const header = Buffer.from([0, 0, 0, 2, 0, 0, 0, 2, 8, 3, 0, 0, 0]);
  const png = (extra) => new Uint8Array(Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header), ...extra, chunk('IDAT', zlib.deflateSync(Buffer.from([0, 0, 1, 0, 1, 0]))),
    chunk('IEND', Buffer.alloc(0))]));
  const cases = [
    [png([chunk('PLTE', Buffer.from([255, 0, 255, 1, 2, 3, 4]))]), 'the PLTE chunk holds 7 bytes'],
    [png([chunk('PLTE', Buffer.from([255, 0, 255])), chunk('a\0Bc', Buffer.alloc(0))]), 'is of type a\\x00Bc;'],
  ];
  for (const [bytes, words] of cases) {
    const r = core.pack({ ...files, 'glyphs.png': bytes }, template, 'brevane.dll');
    assert.equal(r.ok, false);
    assert.ok(r.findings.some((f) => f.text.includes(words) && !f.text.includes('\0')), JSON.stringify(r.findings));
  }
});
