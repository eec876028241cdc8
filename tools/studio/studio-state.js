// studio-state.js: what the page shows, apart from how it shows it. One
// record, changed only through these functions. The skin is a folder
// record (its four PNG files and skin.ini, with skin.ini's values), and
// every edit makes a new one, so that undo keeps the records themselves.
// The core's work on a folder (the note, then the checks and the DLL) is
// done in the workers and kept on the folder it was made for: a result for
// a folder no longer shown is dropped, and undo shows a folder's note and
// checks again at once.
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
  // How long edits pause before the checks start.
  const kCheckPauseMs = 80;

  function createState() {
    return {
      folder: null,       // the skin shown: {name, images, text, values, note, check}
      name: '',           // its name: the library or folder it came from
      files: null,        // its files: {"note.png": bytes, ..., "skin.ini": text}, once skin.ini is written
      values: null,       // skin.ini's values, as the core reads them
      skin: null,         // the note drawn: core.compose's result, for the folder shown or the one before
      check: null,        // the checks shown: core.skin's result, for the folder shown or the one before
      checked: false,     // whether `check` is the folder shown's
      findings: [],
      zoom: 4,
      view: null,         // the part of the note's plane the note canvas shows, in note
                          // pixels: {left, top, right, bottom}
      viewHeld: false,    // while a drag goes on: the view's top-left stays put
      showLayout: true,
      active: '',         // the skin.ini name of the rectangle selected on the note
      selected: -1,       // index into findings of the line clicked, or -1
      messages: [],       // what actions could not do, each {id, text}, until dismissed
      notice: '',         // what the last action did that the author should know (conversions)
      reports: [],        // outcomes said in the panel they were for: {id, target, text, failed},
                          // target "note.png", ... or "emoticons"; until dismissed
      undo: [],           // steps back: {label, folder} or {label, emoticons}
      redo: [],
      saved: null,        // the folder and emoticons last downloaded or opened: no edit since
      emoticons: null,    // {name, bytes, pictures: [{id, width, height, rgba}], findings, replaced: [ids]}
      chosen: 8001,       // the emoticon chosen, which a picker's PNG replaces
      nextMessage: 1,
    };
  }

  function say(state, text) {
    state.messages.push({ id: state.nextMessage++, text });
  }

  function report(state, target, text, failed) {
    state.reports.push({ id: state.nextMessage++, target, text, failed });
  }

  function dismiss(state, id) {
    state.messages = state.messages.filter((m) => m.id !== id);
    state.reports = state.reports.filter((m) => m.id !== id);
  }

  // A refused action did nothing: what the one before did is no longer news.
  function refuse(state, findings) {
    say(state, findings.map((f) => f.text).join('\n') || 'cannot open it');
    state.notice = '';
    return false;
  }

  function newFolder(name, images, text, values) {
    return { name, images, text, values, note: null, check: null };
  }

  // Shows `folder`: its files and values, its note and checks where they
  // are made (else the last ones stay until they come).
  function show(state, folder) {
    state.folder = folder;
    state.name = folder.name;
    state.folderNamed = !!folder.named;
    state.values = folder.values;
    state.files = folder.text === null ? null : Object.assign({}, folder.images, { 'skin.ini': folder.text });
    if (folder.note) {
      state.skin = folder.note;
      fitView(state);
    }
    state.checked = !!folder.check;
    if (folder.check) {
      state.check = folder.check;
      state.findings = folder.check.findings;
      if (state.selected >= state.findings.length) state.selected = -1;
    }
  }

  // The note and skin.ini of a folder, from the frame lane: true when the
  // folder has a note (made now or before); false with the reason said when
  // it cannot be composed; null when a newer edit took its place.
  async function prepare(state, lanes, folder, key) {
    if (folder.note) return true;
    // An edit's skin.ini is the core's writing of values the page holds:
    // composed on the page. All else (an author's skin.ini, new images)
    // is read in the frame worker first, whatever it holds.
    const lane = folder.text === null && lanes.local ? lanes.local : lanes.frame;
    const r = await lane.run('note', [{ images: folder.images, text: folder.text, values: folder.values }], key);
    if (r.stale) return null;
    if (!r.ok || !r.note || !r.note.rgba) {
      const note = r.note || {};
      const why = [note.composeError, ...(note.warnings || [])].filter(Boolean);
      return refuse(state, why.length ? why.map((text) => ({ text })) : r.findings || []);
    }
    folder.text = r.text;
    folder.values = r.values;
    folder.note = r.note;
    return true;
  }

  // The checks and the DLL of the folder shown, from the check lane; they
  // are kept on their folder, and shown only if it is still the one shown.
  async function checkFolder(state, lanes, folder, changed) {
    if (folder.check || folder.text === null) return;
    const r = await lanes.check.run('check', [{ images: folder.images, text: folder.text }], 'check');
    if (r.stale) return;
    folder.check = r;
    if (state.folder === folder) {
      show(state, folder);
      changed('check');
    }
  }

  // After an edit made `state.folder`: its note, then its checks once the
  // edits pause, so that a drag's frames do not share the cores with
  // checks no one will see.
  async function refresh(state, lanes, changed) {
    const folder = state.folder;
    state.lastEdit = performance.now();
    const made = await prepare(state, lanes, folder, 'note');
    if (made === null) return;
    if (state.folder !== folder) return;
    show(state, folder);
    changed(made ? 'note' : 'message');
    if (!made) return;
    while (performance.now() - state.lastEdit < kCheckPauseMs) {
      await new Promise((resolve) => setTimeout(resolve, kCheckPauseMs));
      if (state.folder !== folder) return;
    }
    await checkFolder(state, lanes, folder, changed);
  }

  // Opens `folder` once its note is made; the skin shown stays when it
  // cannot be. `label` names the step for undo.
  async function open(state, lanes, folder, label, changed) {
    const made = await prepare(state, lanes, folder, '');
    if (!made) return false;
    const before = state.folder;
    show(state, folder);
    state.selected = -1;
    if (before) pushUndo(state, { label, folder: before });
    changed('note');
    checkFolder(state, lanes, folder, changed);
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

  function pushUndo(state, step) {
    state.undo.push(step);
    if (state.undo.length > kUndoDepth) state.undo.shift();
    state.redo = [];
  }

  // Opens a library's bytes: a skin is unpacked into the folder edited, an
  // emoticon library is shown with its pictures; anything else is refused
  // and the skin stays. Resolves 'skin', 'emoticons' or false.
  async function openLibrary(state, lanes, name, bytes, changed) {
    const info = await lanes.frame.run('inspect', [bytes, name]);
    if (!info.ok || info.findings.length) return refuse(state, info.findings);
    if (info.kind === 'emoticons') return openEmoticons(state, lanes, name, bytes);
    if (info.kind !== 'skin') return refuse(state, [{ text: name + ': neither a skin nor an emoticon library' }]);
    const unpacked = await lanes.frame.run('unpack', [bytes, name]);
    if (!unpacked.ok) return refuse(state, unpacked.findings);
    const { files } = unpacked;
    const images = {};
    for (const file of kImageFiles) images[file] = files[file];
    if (!await open(state, lanes, newFolder(name, images, files['skin.ini'], null), 'open ' + name, changed))
      return false;
    state.notice = '';
    return 'skin';
  }

  // Several files of a folder at once: those named as a skin's files take
  // the place of the skin's own; the rest are refused. `name` the folder's
  // when it is known.
  async function openFolder(state, lanes, given, changed, name) {
    const names = Object.keys(given);
    const strangers = names.filter((n) => !kImageFiles.includes(n) && n !== 'skin.ini');
    if (strangers.length)
      return refuse(state, [{ text: strangers.join(', ') + ': not a skin file (' +
        kImageFiles.join(', ') + ' and skin.ini are)' }]);
    const current = state.folder;
    const images = Object.assign({}, current ? current.images : {});
    for (const file of kImageFiles) if (given[file]) images[file] = given[file];
    const text = given['skin.ini'] || current.text;
    const values = given['skin.ini'] ? null : current.values;
    const folderName = name || (names.length === 5 ? 'folder' : current.name);
    const folder = newFolder(folderName, images, text, values);
    folder.named = !!name || (names.length !== 5 && !!current.named);
    if (!await open(state, lanes, folder, 'open ' + names.join(', '), changed)) return false;
    await settled(state, lanes, folder);
    // What became of the files given, not of those the folder kept.
    const conversions = (folder.check && folder.check.conversions) || [];
    const converted = conversions.filter((line) => names.some((n) => line.startsWith(n + ':')));
    state.notice = converted.join('\n') ||
      names.join(', ') + (names.length === 1 ? ': taken as it is' : ': taken as they are');
    changed('notice');
    return true;
  }

  // Resolves when the folder's checks are made, or it is no longer shown.
  function settled(state, lanes, folder) {
    return new Promise((resolve) => {
      const wait = () => (folder.check || state.folder !== folder ? resolve() : setTimeout(wait, 10));
      wait();
    });
  }

  // One PNG for one image, converted to the host's form as pack converts
  // it; refused, with pack's words, when pack would refuse it. `given` is
  // the file's name, which the words name too when it differs.
  async function replaceImage(state, lanes, file, bytes, given, changed) {
    const converted = await lanes.frame.run('convertPng', [bytes, file]);
    let done = false;
    if (converted.ok) {
      const current = state.folder;
      const folder = newFolder(current.name, Object.assign({}, current.images, { [file]: converted.png }),
                               current.text, current.values);
      done = await open(state, lanes, folder, 'replace ' + file, changed);
    } else {
      const text = converted.findings.map((f) => f.text).join('\n');
      refuse(state, [{ text: given !== file && text.startsWith(file + ':')
        ? given + ' (for ' + file + ')' + text.slice(file.length) : text }]);
    }
    if (done) state.notice = converted.conversion || file + ': taken as it is';
    const last = state.messages[state.messages.length - 1];
    report(state, file, done ? state.notice : last.text, !done);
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

  // A new folder with these skin.ini values in place of the shown one's:
  // skin.ini is written from them by the core. `label` names the undo
  // step; none while a drag goes on, which is one step at its release.
  function setValues(state, values, label) {
    const current = state.folder;
    if (values.every((v, i) => v.text === current.values[i].text &&
                               v.numbers.every((n, k) => n === current.values[i].numbers[k]))) return false;
    show(state, newFolder(current.name, current.images, null, values));
    if (label) pushUndo(state, { label, folder: current });
    return true;
  }

  // The rectangle `name` set to `rect`, keeping what the host fixes: the
  // cells move as one row at their pitch, fixed shapes keep their size
  // (a change of right or bottom moves them), and every other rectangle
  // keeps a size of at least 1.
  function setRect(state, name, rect, label = 'change ' + name) {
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
    return setValues(state, values, label);
  }

  function moveRect(state, name, dx, dy) {
    const r = rectOf(state, name);
    if (!r) return false;
    return setRect(state, name, { left: r.left + dx, top: r.top + dy, right: r.right + dx, bottom: r.bottom + dy },
                   'move ' + name);
  }

  // The credit line or the toolbar setting.
  function setSetting(state, name, text, number) {
    const values = state.values.map((v) => v.name !== name ? v
      : Object.assign({}, v, { line: v.line || 1, text: text === undefined ? v.text : text,
                               numbers: number === undefined ? v.numbers : [number | 0, 0, 0, 0] }));
    return setValues(state, values, 'change ' + name);
  }

  // A drag's one undo step, at its release: `before` the folder at the
  // press; nothing when the drag changed nothing.
  function endDrag(state, before, name) {
    if (state.folder === before) return false;
    const same = before.values.every((v, i) => v.numbers.every((n, k) => n === state.values[i].numbers[k]));
    if (same) {
      show(state, before);
      return false;
    }
    pushUndo(state, { label: 'drag ' + name, folder: before });
    return true;
  }

  // One history for the page: a step back restores the folder or the
  // emoticon library it kept, and keeps the present for the step forward.
  function step(state, from, to) {
    if (!from.length) return null;
    const target = from.pop();
    if (target.folder) {
      to.push({ label: target.label, folder: state.folder });
      show(state, target.folder);
    } else {
      to.push({ label: target.label, emoticons: state.emoticons });
      state.emoticons = target.emoticons;
    }
    state.notice = '';
    return target;
  }

  function undo(state) { return step(state, state.undo, state.redo); }
  function redo(state) { return step(state, state.redo, state.undo); }

  // Why the DLL cannot be downloaded, or '' when it can.
  function downloadBlocked(state) {
    if (!state.skin) return 'no skin';
    if (!state.checked) return 'Checking…';
    if (state.check.dll) return '';
    const n = state.findings.length;
    if (n) return 'Download is off while ' + (n === 1 ? 'a check fails' : n + ' checks fail') + '.';
    return state.check.error || 'pack made no library';
  }

  // Whether anything was changed since the last download or opening.
  function unsaved(state) {
    return !!state.saved && (state.saved.folder !== state.folder || state.saved.emoticons !== state.emoticons);
  }

  function markSaved(state) {
    state.saved = { folder: state.folder, emoticons: state.emoticons };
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
  async function openEmoticons(state, lanes, name, bytes) {
    const list = await lanes.frame.run('emoticonLibrary', [bytes, name]);
    if (!list.ok) return refuse(state, list.findings);
    const before = state.emoticons;
    state.emoticons = { name, bytes, pictures: list.emoticons, findings: list.findings, replaced: [] };
    if (before) pushUndo(state, { label: 'open ' + name, emoticons: before });
    state.notice = name + ': ' + list.emoticons.length + ' emoticons, under Emoticons below';
    return 'emoticons';
  }

  async function replaceEmoticon(state, lanes, id, png, pngName) {
    const e = state.emoticons;
    if (!e) return refuse(state, [{ text: 'open an emoticon library first' }]);
    const replaced = await lanes.frame.run('replaceEmoticon', [e.bytes, id, png, e.name]);
    const done = replaced.ok;
    if (done) {
      state.chosen = id;
      state.emoticons = Object.assign({}, e, { bytes: replaced.library, pictures: replaced.emoticons,
                                               findings: replaced.findings,
                                               replaced: e.replaced.includes(id) ? e.replaced : e.replaced.concat(id) });
      pushUndo(state, { label: 'replace emoticon ' + id, emoticons: e });
      state.notice = 'emoticon ' + id + ' replaced by ' + pngName;
    } else {
      refuse(state, replaced.findings.map((f) => ({ text: f.text.replace(/^emoticon\.png\b/, pngName) })));
    }
    report(state, 'emoticons', done ? state.notice : state.messages[state.messages.length - 1].text, !done);
    return done;
  }

  // Work kept from an earlier visit, as one step from what is shown.
  async function restore(state, lanes, folder, emoticons, changed) {
    if (!await open(state, lanes, folder, 'restore ' + folder.name, changed)) return false;
    if (emoticons && await openEmoticons(state, lanes, emoticons.name, emoticons.bytes))
      state.emoticons.replaced = emoticons.replaced || [];
    state.notice = 'restored the edits to ' + folder.name;
    return true;
  }

  root.StudioState = {
    kImageFiles, kCells, kFixedSize, createState, refresh, openLibrary, openFolder, replaceImage, rectOf,
    value, setRect, moveRect, setSetting, setValues, endDrag, undo, redo, downloadBlocked, valueOfFinding,
    placeOfFinding, setZoom, holdView, replaceEmoticon, openEmoticons, say, dismiss, unsaved, markSaved, show,
    newFolder, restore,
  };
})(typeof globalThis !== 'undefined' ? globalThis : this);
