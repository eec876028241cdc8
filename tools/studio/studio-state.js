// studio-state.js: what the page shows, apart from how it shows it. One
// record, changed only through these functions. The skin's folder (its
// four PNG files and skin.ini, as bytes) is the truth: every edit writes
// skin.ini through the core, and the note, the checks and the packed DLL
// are all made from the folder by the core.
(function (root) {
  'use strict';

  const kImageFiles = ['note.png', 'icons.png', 'glyphs.png', 'buttons.png'];
  const kCells = ['cell 1', 'cell 2', 'cell 3', 'cell 4', 'cell 5', 'cell 6', 'cell 7'];
  // Shapes the host fixes: these move but keep their size.
  const kFixedSize = new Set([...kCells, 'button strip', 'glyph area']);
  const kUndoDepth = 200;
  // Room above and left of the note image, in note pixels, that the note
  // canvas always shows, so that a rectangle crossing the image's top or
  // left edge (the pin area starts above it) leaves the canvas's origin,
  // and so the note, where it is. Growth to the right and down moves
  // nothing.
  const kViewMargin = 8;

  function createState() {
    return {
      name: '',           // the skin shown: the library or folder it came from
      files: null,        // its folder: {"note.png": bytes, ..., "skin.ini": bytes}
      values: null,       // core.parseIni's values of that skin.ini
      skin: null,         // core.skin's result for the folder: note, rects, findings, dll
      findings: [],
      zoom: 4,
      view: null,         // the part of the note's plane the note canvas shows, in note
                          // pixels: {left, top, right, bottom}
      viewHeld: false,    // while a drag goes on: the view's top-left stays put
      showLayout: true,
      active: '',         // the skin.ini name of the rectangle being edited
      selected: -1,       // index into findings of the line clicked, or -1
      message: '',        // what the last action could not do, for the author
      notice: '',         // what it did that the author should know (conversions)
      report: null,       // {target, text, failed}: the last replacement's outcome, shown beside
                          // the image ("note.png", ...) or the emoticons ("emoticons") it was for
      undo: [],
      redo: [],
      emoticons: null,    // {name, bytes, pictures: [{id, width, height, rgba}], chosen}
    };
  }

  // A refused action did nothing: what the one before did is no longer news.
  function refuse(state, findings) {
    state.message = findings.map((f) => f.text).join('\n') || 'cannot open it';
    state.notice = '';
    state.report = null;
    return false;
  }

  // Makes the note, the checks and the DLL from `files`. The skin shown
  // stays as it was when the note cannot be composed at all.
  function compose(state, core, template, files, name) {
    const skin = core.skin(files, template, 'brevane.dll');
    if (!skin.rgba) {
      const why = [skin.composeError, ...(skin.warnings || [])].filter(Boolean);
      return refuse(state, why.length ? why.map((text) => ({ text })) : skin.findings);
    }
    const ini = core.parseIni(files['skin.ini'] || '');
    state.files = files;
    state.values = ini.values;
    state.skin = skin;
    fitView(state);
    state.findings = skin.findings;
    state.name = name;
    state.selected = -1;
    state.message = '';
    state.report = null;
    return true;
  }

  // All the skin composes (the note image and every rectangle), with the
  // margin. A held view keeps its top-left, where a move would shift the
  // note under the pointer, and only grows to the right and down; what
  // lies above or left of it is cut off until the hold ends.
  function fitView(state) {
    const { skin } = state, held = state.viewHeld && state.view;
    const fit = { left: Math.min(-kViewMargin, -skin.originX), top: Math.min(-kViewMargin, -skin.originY),
                  right: skin.width - skin.originX, bottom: skin.height - skin.originY };
    state.view = !held ? fit : { left: held.left, top: held.top, right: Math.max(held.right, fit.right),
                                 bottom: Math.max(held.bottom, fit.bottom) };
  }

  function holdView(state, held) {
    state.viewHeld = held;
    if (state.skin) fitView(state);
  }

  function snapshot(state) {
    return { files: state.files, name: state.name };
  }

  // Opens a library's bytes: a skin is unpacked into the folder edited, an
  // emoticon library is shown with its pictures; anything else is refused
  // and the skin stays.
  function openLibrary(state, core, template, name, bytes) {
    const info = core.inspect(bytes, name);
    if (!info.ok) return refuse(state, info.findings);
    if (info.findings.length) return refuse(state, info.findings);
    if (info.kind === 'emoticons') return openEmoticons(state, core, name, bytes);
    if (info.kind !== 'skin')
      return refuse(state, [{ text: name + ': neither a skin nor an emoticon library' }]);
    const unpacked = core.unpack(bytes, name);
    if (!unpacked.ok) return refuse(state, unpacked.findings);
    const before = snapshot(state);
    if (!compose(state, core, template, unpacked.files, name)) return false;
    if (before.files) pushUndo(state, before);
    state.notice = '';
    return 'skin';
  }

  function pushUndo(state, before) {
    state.undo.push(before);
    if (state.undo.length > kUndoDepth) state.undo.shift();
    state.redo = [];
  }

  // Several files of a folder at once: those named as a skin's files take
  // the place of the skin's own; the rest are refused.
  function openFolder(state, core, template, given) {
    const names = Object.keys(given);
    const strangers = names.filter((n) => !kImageFiles.includes(n) && n !== 'skin.ini');
    if (strangers.length)
      return refuse(state, [{ text: strangers.join(', ') + ': not a skin file (' +
        kImageFiles.join(', ') + ' and skin.ini are)' }]);
    const files = Object.assign({}, state.files || {}, given);
    const before = snapshot(state);
    if (!compose(state, core, template, files, names.length === 5 ? 'folder' : state.name)) return false;
    pushUndo(state, before);
    // What became of the files given, not of those the folder kept.
    const converted = state.skin.conversions.filter((line) => names.some((n) => line.startsWith(n + ':')));
    state.notice = converted.join('\n') ||
      names.join(', ') + (names.length === 1 ? ': taken as it is' : ': taken as they are');
    return true;
  }

  // One PNG for one image, converted to the host's form as pack converts
  // it; refused, with pack's words, when pack would refuse it. `given` is
  // the dropped file's name, which the words name too when it differs.
  function replaceImage(state, core, template, file, bytes, given = file) {
    const converted = core.convertPng(bytes, file);
    const before = snapshot(state);
    const done = converted.ok ? compose(state, core, template, Object.assign({}, state.files, { [file]: converted.png }),
                                        state.name) : refuse(state, converted.findings);
    if (done) {
      pushUndo(state, before);
      state.notice = converted.conversion || file + ': taken as it is';
    } else if (given !== file && state.message.startsWith(file + ':')) {
      state.message = given + ' (for ' + file + ')' + state.message.slice(file.length);
    }
    state.report = { target: file, text: done ? state.notice : state.message, failed: !done };
    return done;
  }

  function value(state, name) {
    return state.values ? state.values.find((v) => v.name === name && v.line > 0) : null;
  }

  function rectOf(state, name) {
    const v = value(state, name);
    if (!v) return null;
    const [left, top, right, bottom] = v.numbers;
    return { name, left, top, right, bottom };
  }

  // Writes the values into skin.ini through the core and composes again.
  function writeValues(state, core, template, values) {
    const formatted = core.formatIni(values);
    if (!formatted.ok) return refuse(state, formatted.findings);
    const files = Object.assign({}, state.files, { 'skin.ini': formatted.text });
    return compose(state, core, template, files, state.name);
  }

  // The rectangle `name` set to `rect`, keeping what the host fixes: the
  // cells move as one row at their pitch, fixed shapes keep their size
  // (a change of right or bottom moves them), and every other rectangle
  // keeps a size of at least 1. `record` false while a drag goes on, whose
  // start was remembered.
  function setRect(state, core, template, name, rect, record = true) {
    const old = rectOf(state, name);
    if (!old) return false;
    let next = { left: rect.left | 0, top: rect.top | 0, right: rect.right | 0, bottom: rect.bottom | 0 };
    if (kFixedSize.has(name)) {
      const dx = next.left !== old.left ? next.left - old.left : next.right - old.right;
      const dy = next.top !== old.top ? next.top - old.top : next.bottom - old.bottom;
      next = { left: old.left + dx, top: old.top + dy, right: old.right + dx, bottom: old.bottom + dy };
    } else {
      if (next.right <= next.left) next.right = next.left + 1;
      if (next.bottom <= next.top) next.bottom = next.top + 1;
    }
    const dx = next.left - old.left, dy = next.top - old.top;
    const moved = kCells.includes(name) ? kCells : [name];
    const values = state.values.map((v) => {
      if (v.name === name) return Object.assign({}, v, { numbers: [next.left, next.top, next.right, next.bottom] });
      if (moved.includes(v.name) && v.line > 0) {
        const [l, t, r, b] = v.numbers;
        return Object.assign({}, v, { numbers: [l + dx, t + dy, r + dx, b + dy] });
      }
      return v;
    });
    if (values.every((v, i) => v.numbers.every((n, k) => n === state.values[i].numbers[k]))) return false;
    const before = snapshot(state);
    if (!writeValues(state, core, template, values)) return false;
    if (record) pushUndo(state, before);
    return true;
  }

  function moveRect(state, core, template, name, dx, dy, record = true) {
    const r = rectOf(state, name);
    if (!r) return false;
    return setRect(state, core, template, name,
      { left: r.left + dx, top: r.top + dy, right: r.right + dx, bottom: r.bottom + dy }, record);
  }

  // The credit line or the toolbar setting.
  function setSetting(state, core, template, name, text, number) {
    const values = state.values.map((v) => v.name !== name ? v
      : Object.assign({}, v, { line: v.line || 1, text: text === undefined ? v.text : text,
                               numbers: number === undefined ? v.numbers : [number | 0, 0, 0, 0] }));
    const before = snapshot(state);
    if (!writeValues(state, core, template, values)) return false;
    pushUndo(state, before);
    return true;
  }

  function step(state, core, template, from, to) {
    if (!from.length) return false;
    const target = from.pop();
    const current = snapshot(state);
    if (!compose(state, core, template, target.files, target.name)) {
      from.push(target);
      return false;
    }
    to.push(current);
    state.notice = '';
    return true;
  }

  function undo(state, core, template) { return step(state, core, template, state.undo, state.redo); }
  function redo(state, core, template) { return step(state, core, template, state.redo, state.undo); }

  // Why the DLL cannot be downloaded, or '' when it can.
  function downloadBlocked(state) {
    if (!state.skin) return 'no skin';
    if (state.skin.dll) return '';
    const n = state.findings.length;
    if (n) return 'Download is off while ' + (n === 1 ? 'a check fails' : n + ' checks fail') + '.';
    return state.skin.error || 'pack made no library';
  }

  // The skin.ini value a finding is about, by its line.
  function valueOfFinding(state, finding) {
    const line = /^skin\.ini:(\d+)$/.exec((finding && finding.place) || '');
    if (!line || !state.values) return null;
    return state.values.find((v) => v.line === Number(line[1])) || null;
  }

  // Where a finding is on the note: {rect} for a layout rectangle, {image,
  // x, y, right, bottom} for the pixels (inclusive) of an image it names;
  // both when a rectangle's finding names a pixel of the note.
  function placeOfFinding(state, finding) {
    if (!finding || !state.skin) return null;
    const place = {};
    const v = valueOfFinding(state, finding);
    if (v) place.rect = state.skin.rects.find((r) => r.name === v.name) || null;
    const image = kImageFiles.includes(finding.place) ? finding.place : v ? 'note.png' : null;
    const within = /within \((\d+), (\d+)\) to \((\d+), (\d+)\)/.exec(finding.text);
    const at = /at \((\d+), (\d+)\)/.exec(finding.text);
    if (image && (within || at)) {
      const m = (within || at).slice(1).map(Number);
      place.image = image;
      [place.x, place.y] = m;
      [place.right, place.bottom] = within ? [m[2], m[3]] : m;
    }
    return place.rect || place.image ? place : null;
  }

  function setZoom(state, zoom) {
    state.zoom = Math.min(8, Math.max(1, Math.round(zoom)));
  }

  // Emoticons: the library and its pictures.
  function openEmoticons(state, core, name, bytes) {
    const list = core.emoticons(bytes, name);
    if (!list.ok) return refuse(state, list.findings);
    const check = core.check(bytes, name);
    state.emoticons = { name, bytes, pictures: list.emoticons, chosen: 8001,
                        findings: list.findings.concat(check.findings) };
    state.message = '';
    state.report = null;
    state.notice = name + ': ' + list.emoticons.length + ' emoticons, under Emoticons below';
    return 'emoticons';
  }

  function replaceEmoticon(state, core, id, png, pngName) {
    const e = state.emoticons;
    if (!e) return refuse(state, [{ text: 'open an emoticon library first' }]);
    const replaced = core.replaceEmoticon(e.bytes, id, png, e.name);
    const list = replaced.ok ? core.emoticons(replaced.library, e.name) : replaced;
    const done = list.ok;
    if (done) {
      state.emoticons = Object.assign({}, e, { bytes: replaced.library, pictures: list.emoticons, chosen: id,
                                               findings: list.findings });
      state.message = '';
      state.notice = 'emoticon ' + id + ' replaced by ' + pngName;
    } else {
      refuse(state, list.findings.map((f) => ({ text: f.text.replace(/^emoticon\.png\b/, pngName) })));
    }
    state.report = { target: 'emoticons', text: done ? state.notice : state.message, failed: !done };
    return done;
  }

  root.StudioState = {
    kImageFiles, kCells, kFixedSize, createState, compose, openLibrary, openFolder, replaceImage, rectOf,
    value, setRect, moveRect, setSetting, undo, redo, downloadBlocked, valueOfFinding, placeOfFinding, setZoom,
    holdView, replaceEmoticon,
  };
})(typeof globalThis !== 'undefined' ? globalThis : this);
