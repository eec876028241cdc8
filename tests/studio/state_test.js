// The page's state and history under Node, with no DOM: StudioState over
// the core itself, its worker lanes stood in for by lanes that call the
// core's steps at once.
//   node state_test.js STUDIO_CORE_WASM DLL_DIR
'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const StudioCore = require('../../tools/studio/studio-core.js');
require('../../tools/studio/studio-ops.js');
require('../../tools/studio/studio-jobs.js');
require('../../tools/studio/studio-state.js');
const S = globalThis.StudioState;

const [wasmPath, dllDir] = process.argv.slice(2);
const template = new Uint8Array(fs.readFileSync(path.join(dllDir, 'brevane.dll')));
const smileys = new Uint8Array(fs.readFileSync(path.join(dllDir, 'smileys.dll')));

// An 18 x 18 face of one colour, its corners the key colour, as an RGB PNG.
function face(colour) {
  const chunk = (type, data) => {
    const out = Buffer.alloc(data.length + 12);
    out.writeUInt32BE(data.length, 0);
    Buffer.concat([Buffer.from(type, 'latin1'), data]).copy(out, 4);
    out.writeUInt32BE(zlib.crc32(out.subarray(4, data.length + 8)), data.length + 8);
    return out;
  };
  const header = Buffer.from([0, 0, 0, 18, 0, 0, 0, 18, 8, 2, 0, 0, 0]);
  const rows = [];
  for (let y = 0; y < 18; ++y) {
    rows.push(0);
    for (let x = 0; x < 18; ++x) rows.push(...((x % 17 || y % 17) ? colour : [255, 0, 255]));
  }
  return new Uint8Array(Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.from(rows))), chunk('IEND', Buffer.alloc(0))]));
}

let core, lanes, builtIn;
test.before(async () => {
  core = await StudioCore.load(fs.readFileSync(wasmPath));
  S.useContract(core.contract());
  const lane = StudioJobs.localLane(StudioOps.over(core, template));
  lanes = { frame: lane, check: lane, local: lane };
  const unpacked = core.unpack(template, 'brevane.dll');
  builtIn = Object.assign({}, unpacked.files, { 'skin.ini': new TextDecoder().decode(unpacked.files['skin.ini']) });
});

const changed = () => {};
// The page as it starts: the built-in skin and emoticons, nothing unsaved.
async function started() {
  const state = S.createState();
  assert.equal(await S.openLibrary(state, lanes, 'brevane.dll', template, changed), 'skin');
  await S.openEmoticons(state, lanes, 'smileys.dll', smileys, '');
  await settled(state);
  S.markSaved(state);
  return state;
}
// Waits for the shown folder's note and checks, as the page's refresh does.
async function settled(state) {
  if (!state.folder.note || !state.folder.check) await S.refresh(state, lanes, changed);
}
// An edit, then its note and checks.
async function edit(state, act) {
  const done = act();
  await settled(state);
  return done;
}
// The built-in skin.ini with `name`'s line written as `value`.
function iniWith(lines) {
  let text = builtIn['skin.ini'];
  for (const [name, value] of Object.entries(lines)) {
    const next = text.replace(new RegExp('\\n' + name + ' = .*'), '\n' + name + ' = ' + value);
    assert.notEqual(next, text, name);
    text = next;
  }
  return text;
}
async function openIni(state, text) {
  assert.equal(await S.openFolder(state, lanes, { 'skin.ini': text }, changed, 'mine'), true, state.messages[0]);
  await settled(state);
}
// skin.ini's line for a value, as the state's folder holds it.
const textOf = (state) => (typeof state.folder.text === 'string' ? state.folder.text
  : new TextDecoder().decode(state.folder.text));
const lineOf = (state, name) => textOf(state).split('\n').find((l) => l.startsWith(name + ' ='));
const rules = (state) => state.findings.map((f) => f.rule);
const packFindings = (text) => core.skin(Object.assign({}, builtIn, { 'skin.ini': text }), template).findings
  .map((f) => f.text);

test('values the core cannot read stay as written through unrelated edits, and are mended where they are', async () => {
  const state = await started();
  const credit = 'c'.repeat(143);
  const text = iniWith({ credit, 'vertical toolbar': '4294967296', 'icon count': '9' });
  await openIni(state, text);
  assert.deepEqual(state.findings.map((f) => f.text), packFindings(text));
  const before = state.findings.length;
  // The icon count's suggestion, then a move of the text area: the
  // unreadable values and their findings stay, byte for byte.
  await edit(state, () => S.mend(state, S.mendOf(state, 'icon count')));
  await edit(state, () => S.moveRect(state, 'text area', 1, 0, 0));
  assert.equal(lineOf(state, 'credit'), 'credit = ' + credit);
  assert.equal(lineOf(state, 'vertical toolbar'), 'vertical toolbar = 4294967296');
  assert.equal(lineOf(state, 'icon count'), 'icon count = 7');
  assert.equal(state.findings.length, before - 1);
  assert.equal(S.given(state, 'credit').given, credit);
  // Only the edited lines differ from the file opened.
  const differ = text.split('\n').filter((l, i) => l !== textOf(state).split('\n')[i]);
  assert.deepEqual(differ, ['text area = 12, 49, 190, 170', 'icon count = 9']);
  assert.ok(S.downloadBlocked(state));
  await edit(state, () => S.setWritten(state, 'vertical toolbar', '0'));
  await edit(state, () => S.setWritten(state, 'credit', 'mended'));
  assert.deepEqual(state.findings, []);
  assert.equal(S.downloadBlocked(state), '');
});

test('a typed value is judged by the core, with the rule and words of pack', async () => {
  const state = await started();
  const most = core.contract().creditUnits - 1;
  // (value, as typed, whether pack takes it)
  const cases = [['vertical toolbar', '2147483648', false], ['vertical toolbar', '4294967296', false],
                 ['vertical toolbar', '99999999999', false], ['vertical toolbar', '1.5', false],
                 ['vertical toolbar', '-2147483648', true], ['credit', 'a'.repeat(most + 3), false],
                 ['credit', 'a'.repeat(most), true]];
  for (const [name, typed, taken] of cases) {
    const step = state.undo.length;
    await edit(state, () => (name === 'credit' ? S.setCredit(state, name, typed) : S.setWritten(state, name, typed)));
    assert.equal(state.undo.length, step + 1, typed);
    assert.equal(lineOf(state, name), name + ' = ' + typed);
    assert.deepEqual(state.findings.map((f) => f.text), taken ? [] : packFindings(textOf(state)), typed);
    assert.deepEqual(rules(state), taken ? [] : [name === 'credit' ? 'credit' : 'ini-value'], typed);
    assert.equal(!!S.downloadBlocked(state), !taken, typed);
  }
});

test('a mend is offered only where the core has a value that passes every check', async () => {
  const state = await started();
  await openIni(state, iniWith({ 'button strip': '56, 184, 206, 198', 'glyph area': '170, 8, 197, 20' }));
  assert.equal(state.findings.length, 2);
  assert.equal(S.mendOf(state, 'button strip'), null);
  assert.equal(S.mendOf(state, 'glyph area'), null);
  await openIni(state, iniWith({ 'glyph area': '158, 15, 158, 15' }));
  const suggested = S.mendOf(state, 'glyph area');
  assert.deepEqual(suggested.numbers, [158, 15, 184, 27]);
  assert.deepEqual(S.suggestionOf(state, state.findings[0]), suggested);
  await edit(state, () => S.mend(state, suggested));
  assert.deepEqual(state.findings, []);
  assert.equal(state.undo[state.undo.length - 1].label, S.steps.mend('glyph area'));
});

test('a drag and a run of arrow presses are one step each', async () => {
  const state = await started();
  const start = S.rectOf(state, 'glyph area');
  const before = state.folder;
  for (let dx = 1; dx <= 5; ++dx)
    S.setRect(state, 'glyph area', Object.assign({}, start, { left: start.left + dx, right: start.right + dx }), null);
  assert.equal(state.undo.length, 0);
  assert.equal(S.endDrag(state, before, 'glyph area'), true);
  assert.deepEqual(state.undo.map((s) => s.label), ['drag glyph area']);
  // A drag that comes back to where it began is no step.
  const moved = state.folder;
  S.setRect(state, 'glyph area', start, null);
  S.setRect(state, 'glyph area', S.rectOf({ values: moved.values }, 'glyph area'), null);
  assert.equal(S.endDrag(state, moved, 'glyph area'), false);
  assert.equal(state.folder, moved);
  // Presses within a second of the one before are one step; a pause
  // starts another, and another rectangle another.
  for (const time of [0, 400, 1300]) S.moveRect(state, 'glyph area', 0, 1, 10000 + time);
  S.moveRect(state, 'glyph area', 0, 1, 12400);
  S.moveRect(state, 'pin', 1, 0, 12500);
  assert.deepEqual(state.undo.map((s) => s.label), ['drag glyph area', 'move glyph area', 'move glyph area', 'move pin']);
  await settled(state);
  for (let i = 0; i < 3; ++i) S.undo(state);
  assert.deepEqual(S.rectOf(state, 'glyph area'), Object.assign({}, start, { name: 'glyph area', left: start.left + 5,
                                                                       right: start.right + 5 }));
});

test('one history over the skin and the emoticons, its depth and its rules', async () => {
  const state = await started();
  await edit(state, () => S.setCredit(state, 'credit', 'first'));
  assert.equal(await S.replaceEmoticon(state, lanes, 8005, face([30, 120, 200]), 'blue.png'), true);
  assert.equal(S.unsaved(state), true);
  // A download saves only what it gave.
  S.markSaved(state, 'skin');
  assert.equal(S.unsaved(state), true);
  S.markSaved(state, 'emoticons');
  assert.equal(S.unsaved(state), false);
  // Back over the emoticon, then the credit; forward again.
  S.undo(state);
  assert.deepEqual(state.emoticons.replaced, []);
  assert.equal(S.given(state, 'credit').text, 'first');
  S.undo(state);
  await settled(state);
  assert.notEqual(S.given(state, 'credit').text, 'first');
  S.redo(state);
  S.redo(state);
  assert.deepEqual(state.emoticons.replaced, [8005]);
  await settled(state);
  assert.equal(S.given(state, 'credit').text, 'first');
  // An edit that changes nothing is no step and leaves the work saved.
  S.markSaved(state);
  const steps = state.undo.length;
  assert.equal(S.setCredit(state, 'credit', 'first'), false);
  assert.equal(S.moveRect(state, 'pin', 0, 0, 0), false);
  assert.equal(state.undo.length, steps);
  assert.equal(S.unsaved(state), false);
  // A new edit drops what could be redone.
  S.undo(state);
  assert.equal(state.redo.length, 1);
  await edit(state, () => S.setWritten(state, 'vertical toolbar', '1'));
  assert.equal(state.redo.length, 0);
  // The history keeps its newest 200 steps.
  for (let i = 0; i < 205; ++i) S.setWritten(state, 'vertical toolbar', String(i + 2));
  assert.equal(state.undo.length, 200);
  await settled(state);
  assert.equal(lineOf(state, 'vertical toolbar'), 'vertical toolbar = 206');
});

test('a restore brings back the skin, the emoticons, the zoom and the selection, and invents no step', async () => {
  const state = await started();
  await edit(state, () => S.moveRect(state, 'pin', 2, 0, 0));
  assert.equal(await S.replaceEmoticon(state, lanes, 8005, face([30, 120, 200]), 'blue.png'), true);
  S.setZoom(state, 7);
  S.select(state, 'pin');
  const kept = structuredClone(S.keptWork(state));
  const again = await started();
  assert.equal(await S.restore(again, lanes, kept, changed), true);
  await settled(again);
  assert.equal(textOf(again), textOf(state));
  assert.deepEqual(again.emoticons.bytes, state.emoticons.bytes);
  assert.deepEqual(again.emoticons.replaced, [8005]);
  assert.deepEqual([again.zoom, again.active, again.chosen], [7, 'pin', 8005]);
  assert.deepEqual([again.undo, again.redo], [[], []]);
  assert.match(again.notice, /history starts anew/);
  // Still not downloaded: kept, and asked about on leaving.
  assert.equal(S.unsaved(again), true);
  assert.deepEqual(again.findings, []);
});
