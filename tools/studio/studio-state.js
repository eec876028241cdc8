// studio-state.js: what the page shows, apart from how it shows it. One
// record, every field declared in createState and changed only through
// these functions. The skin is a folder record (its four PNG files and
// skin.ini, with skin.ini's values as the core reads them), and every edit
// makes a new one, never changed after but for the note and checks made
// for it, so that undo keeps the records themselves. skin.ini's text is
// the author's: an edit rewrites its own value where it is written, as the
// author wrote it, and the core's checks judge the result.
// The core's work on a folder (the note, then the checks and the DLL) is
// done in the workers and kept on the folder it was made for: a result for
// a folder no longer shown is dropped, and undo shows a folder's note and
// checks again at once.
(function (root) {
  'use strict';

  // The skin's names, sizes and rules, all from the core's contract
  // (useContract); the page keeps no copy of them.
  const skin = {
    images: [],         // the image files, in the folder's order: the note first
    cells: [],          // the cells' skin.ini names, in the row's order
    row: null,          // the row's pitch, minimum height and count
    fixedSize: new Map(),  // skin.ini name -> {width, height}: shapes whose size the host fixes
    values: new Map(),  // skin.ini name -> the contract's value
    creditUnits: 0,
    limits: null,
    iniFile: '',        // the folder's one file that is not an image
  };
  const kUndoDepth = 200;
  // Arrow presses on one rectangle this close together are one step.
  const kArrowRunMs = 1000;
  // The edits that make a history step, each named in one place.
  const steps = {
    open: (name) => 'open ' + name,
    replaceImage: (file) => 'replace ' + file,
    reloadImages: () => 'reload the images',
    change: (name) => 'change ' + name,
    move: (name) => 'move ' + name,
    resize: (name) => 'resize ' + name,
    drag: (name) => 'drag ' + name,
    mend: (name) => 'mend ' + name,
    replaceEmoticon: (id) => 'replace emoticon ' + id,
  };
  // Room above and left of the note image, in note pixels, that the note
  // canvas always shows, so that a rectangle crossing the image's top or
  // left edge (the pin area starts above it) leaves the canvas's origin,
  // and so the note, where it is. Growth to the right and down moves
  // nothing.
  const kViewMargin = 8;
  // How long edits pause before the checks start.
  const kCheckPauseMs = 80;

  function useContract(contract) {
    skin.images = contract.images.map((image) => image.file);
    const byId = new Map(contract.values.map((v) => [v.id, v]));
    skin.cells = contract.cells.ids.map((id) => byId.get(id).name);
    skin.row = contract.cells;
    skin.values = new Map(contract.values.map((v) => [v.name, v]));
    skin.fixedSize = new Map(contract.values.filter((v) => v.fixedSize).map((v) => [v.name, v.fixedSize]));
    skin.creditUnits = contract.creditUnits;
    skin.limits = contract.limits;
    skin.iniFile = contract.iniFile;
  }

  const imageFiles = () => skin.images;
  const skinFiles = () => skin.images.concat(skin.iniFile);
  const cells = () => skin.cells;
  const isFixed = (name) => skin.fixedSize.has(name);

  // The read limit of a file the author gives, by what it is for.
  function readLimit(name) {
    return name === skin.iniFile ? skin.limits.skinIni : name.toLowerCase().endsWith('.png') ? skin.limits.imageFile
      : skin.limits.libraryFile;
  }

  function createState() {
    return {
      folder: null,       // the skin shown: see newFolder
      name: '',           // its name: the library or folder it came from
      lastEdit: 0,        // performance.now() of the last edit, for the pause before the checks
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
      showGrid: true,     // the pixel grid, drawn from a zoom where pixels can be told apart
      active: '',         // the skin.ini name of the rectangle selected on the note
      selected: -1,       // index into findings of the line clicked, or -1
      messages: [],       // what actions could not do, each {id, text}, until dismissed
      notice: '',         // what the last action did that the author should know (conversions)
      reports: [],        // outcomes said in the panel they were for: {id, target, about, text,
                          // failed}, target "note.png", ... or "emoticons", about the image or
                          // emoticon; until dismissed or said again
      undo: [],           // steps back: {label, folder} or {label, emoticons}; `run` and `time` for
                          // an arrow run's step
      redo: [],
      saved: null,        // {folder, emoticons}: each as last downloaded or opened, no edit since
      emoticons: null,    // {name, bytes, pictures: [{id, width, height, rgba}], findings, replaced: [ids]}
      chosen: 0,          // the first emoticon once the contract is read; the emoticon chosen, which a picker's PNG replaces
      nextMessage: 1,
    };
  }

  function say(state, text) {
    state.messages.push({ id: state.nextMessage++, text });
  }

  // The newest outcome for an image (`about`: an image file, an emoticon
  // id) takes the place of the one before.
  function report(state, target, text, failed, about = target) {
    state.reports = state.reports.filter((r) => r.target !== target || r.about !== about);
    state.reports.push({ id: state.nextMessage++, target, about, text, failed });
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

  // A skin: its images, skin.ini's text and the values read from it. An
  // edit's folder has no text until its frame: `base`, the text it edits,
  // and `edits`, the values rewritten there (see core.editIni), with
  // `values` as the edits make them meanwhile. `note` and `check` are the
  // core's work on it, once made.
  // `library`, for a skin unpacked from a library: that library's own
  // check ({name, findings, unshown}), whatever the folder packs to.
  function newFolder(name, images, text, values, named = false, library = null) {
    return { name, named, library, images, text, values, base: null, edits: null, note: null, check: null };
  }

  // The folder with other images: the same skin.ini, written or not.
  function withImages(folder, images) {
    return Object.assign(newFolder(folder.name, images, folder.text, folder.values, folder.named, folder.library),
                         { base: folder.base, edits: folder.edits });
  }

  // Shows `folder`: its files and values, its note and checks where they
  // are made (else the last ones stay until they come).
  function show(state, folder) {
    state.folder = folder;
    state.name = folder.name;
    state.values = folder.values;
    state.files = folder.text === null ? null : Object.assign({}, folder.images, { [skin.iniFile]: folder.text });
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
    const r = await lane.run('note', [{ images: folder.images, text: folder.text, base: folder.base,
                                        edits: folder.edits }], key);
    if (r.stale) return null;
    if (!r.ok || !r.note || !r.note.rgba) {
      const note = r.note || {};
      const why = [note.composeError, ...(note.warnings || [])].filter(Boolean);
      return refuse(state, why.length ? why.map((text) => ({ text })) : r.findings || []);
    }
    folder.text = r.text;
    folder.values = r.values;
    folder.note = r.note;
    folder.base = folder.edits = null;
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

  // A new step drops what could be redone. An arrow press close after the
  // last of its run is kept in that run's step.
  function pushUndo(state, step, run) {
    const top = state.undo[state.undo.length - 1];
    const joined = run && top && top.run === run.key && run.time - top.time < kArrowRunMs;
    if (joined) top.time = run.time;
    else state.undo.push(run ? Object.assign(step, { run: run.key, time: run.time }) : step);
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
    // A library of neither kind is refused in unpack's words.
    const unpacked = await lanes.frame.run('unpack', [bytes, name]);
    if (!unpacked.ok || info.kind !== 'skin') return refuse(state, unpacked.findings);
    // The library's own faults (its code, imports, layout) are not the
    // skin's: checked as skintool check checks it, and kept with the skin.
    const own = await lanes.frame.run('checkLibrary', [bytes, name]);
    const library = { name, findings: own.findings, unshown: own.unshown || 0 };
    const { files } = unpacked;
    const images = {};
    for (const file of skin.images) images[file] = files[file];
    const folder = newFolder(name, images, files[skin.iniFile], null, true, library);
    if (!await open(state, lanes, folder, steps.open(name), changed))
      return false;
    state.notice = '';
    return 'skin';
  }

  // Several files of a folder at once: those named as a skin's files take
  // the place of the skin's own; the rest are refused. `name` the folder's
  // when it is known; `label` names the undo step, when not an opening;
  // `notes` what was passed over in choosing the files (see planFiles),
  // said first.
  async function openFolder(state, lanes, given, changed, name, label, notes = []) {
    const names = Object.keys(given);
    if (!takesFiles(state, names)) return false;
    const current = state.folder;
    const images = Object.assign({}, current ? current.images : {});
    for (const file of skin.images) if (given[file]) images[file] = given[file];
    const whole = names.length === skinFiles().length;
    // Its name: the folder's when the browser tells it, else the skin's it
    // was opened over, or "skin" for a whole skin from nowhere named.
    const folderName = name || (whole ? 'skin' : current.name);
    const named = !!name || (!whole && !!current.named);
    const folder = given[skin.iniFile] ? newFolder(folderName, images, given[skin.iniFile], null, named)
      : Object.assign(withImages(current, images), { name: folderName, named });
    if (!await open(state, lanes, folder, label || steps.open(names.join(', ')), changed)) return false;
    await settled(state, lanes, folder);
    // The images the folder kept are in the host's form already: what pack
    // converted are the files given.
    const converted = (folder.check && folder.check.conversions) || [];
    state.notice = notes.concat(converted.join('\n') ||
      names.join(', ') + (names.length === 1 ? ': taken as it is' : ': taken as they are')).join('\n');
    changed('notice');
    return true;
  }

  // Which of the files given to read, by their names alone, as pack plans
  // a folder's listing: a skin's files, with pack's notes of the rest; so
  // that nothing is read of a file passed over or of a set refused. A set
  // with none of a skin's files is refused (null) as takesFiles refuses it.
  async function planFiles(state, lanes, names) {
    if (!names.some((n) => skinFiles().includes(n)))
      return takesFiles(state, names) ? { read: names, notes: [] } : null;
    const block = (bytes, limit) => ({ bytes, limit });
    const listing = names.map((n) => ({ name: block(new TextEncoder().encode(n), Infinity),
                                        data: block(new Uint8Array(0), 0) }));
    const plan = await lanes.frame.run('call', ['studio_folder_plan', [{ folder: listing }]]);
    if (plan.ok) return { read: plan.read, notes: plan.notes };
    refuse(state, plan.refusal ? [{ text: names.length + ' files given: ' + plan.refusal }] : plan.findings || []);
    return null;
  }

  // Whether a folder's files are all a skin's, by their names alone, so
  // that nothing is read of a set that is refused; else refused, naming
  // the first few strangers and counting the rest.
  const kStrangersNamed = 5;
  function takesFiles(state, names) {
    const strangers = names.filter((n) => !skinFiles().includes(n));
    if (!strangers.length) return true;
    const more = strangers.length - kStrangersNamed;
    return refuse(state, [{ text: strangers.slice(0, kStrangersNamed).join(', ') + (more > 0 ? ' and ' + more + ' more' : '') +
                                  ': not a skin file (' + skinFiles().join(', ') + ' are)' }]);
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
      const folder = withImages(current, Object.assign({}, current.images, { [file]: converted.png }));
      done = await open(state, lanes, folder, steps.replaceImage(file), changed);
    } else {
      // Said of the file given, for the image it was meant for.
      refuse(state, converted.findings.map((f) => ({
        text: given !== file && f.file === file ? given + ' (for ' + file + '): ' + f.message : f.text })));
    }
    if (!done) {
      report(state, file, state.messages[state.messages.length - 1].text, true);
      return false;
    }
    // Taken, and then judged with the rest of the skin: an image that now
    // fails a check is said to, not to be taken as it is.
    await settled(state, lanes, state.folder);
    const failing = state.folder.check ? state.folder.check.findings.filter((f) => f.file === file).length : 0;
    state.notice = (converted.conversion || file + ': taken as it is') +
      (failing ? '; ' + failing + (failing === 1 ? ' check fails' : ' checks fail') + ' on it, under Checks' : '');
    report(state, file, state.notice, failing > 0);
    return true;
  }

  // A value the core read and can use: given, and given rightly.
  function value(state, name) {
    return state.values ? state.values.find((v) => v.name === name && v.line > 0) : null;
  }

  // A value as skin.ini holds it, read or not: {name, kind, line, numbers,
  // text, given}; line 0 when not given, negative when the core could not
  // read what is given.
  function given(state, name) {
    return state.values ? state.values.find((v) => v.name === name) || null : null;
  }

  function rectOf(state, name) {
    const v = value(state, name);
    if (!v) return null;
    const [left, top, right, bottom] = v.numbers;
    return { name, left, top, right, bottom };
  }

  // Whether an edit ({name, numbers} | {name, written} | {name, credit})
  // leaves its value as it is.
  function unchanged(v, edit) {
    if (edit.written !== undefined) return v.given === edit.written;
    if (v.line <= 0) return false;
    if (edit.credit !== undefined) return v.text === edit.credit;
    return edit.numbers.every((n, k) => n === v.numbers[k]);
  }

  // The values as an edit leaves them, until the core reads skin.ini
  // again: numbers and credits are then read, a text as written not yet.
  const kNotYetRead = Number.MAX_SAFE_INTEGER;
  function edited(v, edit) {
    const line = Math.abs(v.line) || kNotYetRead;
    if (edit.written !== undefined) return Object.assign({}, v, { given: edit.written, line: -line });
    if (edit.credit !== undefined) return Object.assign({}, v, { text: edit.credit, line });
    return Object.assign({}, v, { numbers: edit.numbers.slice(), line });
  }

  // A new folder with `edits` made to the shown one's skin.ini: the core
  // rewrites each value where it is written and leaves every other byte.
  // `label` names the undo step; none while a drag goes on, which is one
  // step at its release. `run` joins an arrow run's presses into one step.
  // False, and nothing changed, when every value stays as it is.
  function setValues(state, edits, label, run) {
    const current = state.folder;
    const changes = edits.filter((e) => !unchanged(given(state, e.name), e));
    if (!changes.length) return false;
    const byName = new Map(changes.map((e) => [e.name, e]));
    const values = current.values.map((v) => (byName.has(v.name) ? edited(v, byName.get(v.name)) : v));
    const folder = newFolder(current.name, current.images, null, values, current.named, current.library);
    if (current.text !== null) {
      folder.base = current.text;
      folder.edits = changes;
    } else {
      // Its frame not made yet: the edits join the ones waiting on the same text.
      folder.base = current.base;
      folder.edits = current.edits.filter((e) => !byName.has(e.name)).concat(changes);
    }
    show(state, folder);
    if (label) pushUndo(state, { label, folder: current }, run);
    return true;
  }

  // The rectangle `name` set to `rect`, keeping what the host fixes:
  // shapes of a fixed size keep their size (a change of right or bottom
  // moves them; a finding's suggestion gives them their size), the cells
  // move and resize as one row, no lower than the row's minimum height,
  // and every rectangle keeps a size of at least 1.
  function setRect(state, name, rect, label = steps.change(name), run) {
    const old = rectOf(state, name);
    if (!old) return false;
    let next = { left: rect.left | 0, top: rect.top | 0, right: rect.right | 0, bottom: rect.bottom | 0 };
    if (isFixed(name)) {
      const dx = next.left !== old.left ? next.left - old.left : next.right - old.right;
      const dy = next.top !== old.top ? next.top - old.top : next.bottom - old.bottom;
      next = { left: old.left + dx, top: old.top + dy, right: old.right + dx, bottom: old.bottom + dy };
    }
    const inRow = skin.cells.includes(name);
    const lowest = inRow ? skin.row.minHeight : 1;
    if (!isFixed(name) && next.right <= next.left) next.right = next.left + 1;
    if (!isFixed(name) && next.bottom - next.top < lowest) {
      if (next.top !== old.top && next.bottom === old.bottom) next.top = next.bottom - lowest;
      else next.bottom = next.top + lowest;
    }
    const dx = next.left - old.left, dy = next.top - old.top;
    const width = next.right - next.left, height = next.bottom - next.top;
    const edits = [{ name, numbers: [next.left, next.top, next.right, next.bottom] }];
    if (inRow)
      for (const cell of skin.cells) {
        const r = cell !== name && rectOf(state, cell);
        if (r) edits.push({ name: cell, numbers: [r.left + dx, r.top + dy, r.left + dx + width, r.top + dy + height] });
      }
    return setValues(state, edits, label, run);
  }

  // The core's suggestion for a finding about a value, which passes every
  // check: {name, numbers}, or null. Taken by mend().
  function suggestionOf(state, finding) {
    const v = valueOfFinding(state, finding);
    return v && finding.suggestion ? { name: v.name, numbers: finding.suggestion } : null;
  }

  // The suggestion of the checks shown for the value `name`, or null.
  function mendOf(state, name) {
    for (const finding of state.checked ? state.findings : []) {
      const suggested = suggestionOf(state, finding);
      if (suggested && suggested.name === name) return suggested;
    }
    return null;
  }

  // A value set to the core's suggestion: one step, the same from the
  // findings as from the layout table.
  function mend(state, suggested) {
    return !!suggested && setValues(state, [{ name: suggested.name, numbers: suggested.numbers }],
                                    steps.mend(suggested.name));
  }

  // An arrow press: presses on one rectangle less than kArrowRunMs apart
  // are one step. `time` the press's, in ms.
  function moveRect(state, name, dx, dy, time) {
    const r = rectOf(state, name);
    if (!r) return false;
    return setRect(state, name, { left: r.left + dx, top: r.top + dy, right: r.right + dx, bottom: r.bottom + dy },
                   steps.move(name), { key: 'move ' + name, time });
  }
  // The same for the right and bottom edges: a resize from the keyboard.
  function resizeRect(state, name, dx, dy, time) {
    const r = rectOf(state, name);
    if (!r || isFixed(name)) return false;
    return setRect(state, name, Object.assign({}, r, { right: r.right + dx, bottom: r.bottom + dy }),
                   steps.resize(name), { key: 'resize ' + name, time });
  }

  // A value as the author wrote it in its field, for the core to read
  // (a number, a rectangle's four, a setting), or a credit's characters.
  function setWritten(state, name, written) {
    return setValues(state, [{ name, written }], steps.change(name));
  }
  function setCredit(state, name, credit) {
    return setValues(state, [{ name, credit }], steps.change(name));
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
    pushUndo(state, { label: steps.drag(name), folder: before });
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

  // What was opened, or downloaded, is saved: 'skin', 'emoticons', or both
  // when neither is named. A download saves only what it gave.
  function markSaved(state, what) {
    const saved = state.saved || { folder: null, emoticons: null };
    state.saved = { folder: what === 'emoticons' ? saved.folder : state.folder,
                    emoticons: what === 'skin' ? saved.emoticons : state.emoticons };
  }

  // What the page keeps of the work for a later visit: plain data, for
  // the browser's storage, of the skin and the emoticons each while it is
  // unsaved; null while the skin's skin.ini is not yet made.
  function keptWork(state) {
    const { folder, emoticons } = state, saved = state.saved || {};
    const skinEdited = !!folder && saved.folder !== folder, emoticonsEdited = !!emoticons && saved.emoticons !== emoticons;
    if (skinEdited && folder.text === null) return null;
    return {
      skin: skinEdited ? { name: folder.name, named: folder.named, images: folder.images, text: folder.text } : null,
      emoticons: emoticonsEdited ? { name: emoticons.name, bytes: emoticons.bytes, replaced: emoticons.replaced } : null,
      zoom: state.zoom, active: state.active, chosen: state.chosen,
    };
  }

  // The selection on the note, the emoticon chosen, the finding marked,
  // whether the layout and the grid are drawn.
  function select(state, name) { state.active = name; }
  function choose(state, id) { state.chosen = id; }
  function mark(state, index) { state.selected = index === state.selected ? -1 : index; }
  function showLayout(state, shown) { state.showLayout = !!shown; }
  function showGrid(state, shown) { state.showGrid = !!shown; }
  function setNotice(state, text) { state.notice = text; }

  // The skin.ini value a finding is about: its subject's, else the one on
  // its line of skin.ini.
  function valueOfFinding(state, finding) {
    if (!finding || !state.values) return null;
    const subject = finding.subject;
    if (subject && (subject.kind === 'rect' || subject.kind === 'setting'))
      return state.values.find((v) => v.name === subject.name) || null;
    if (finding.file !== skin.iniFile || !finding.line) return null;
    return state.values.find((v) => v.line === finding.line) || null;
  }

  // Where a finding is on the note: {rect} for a layout rectangle, {image,
  // x, y, right, bottom} for the pixels (inclusive) of an image it names:
  // a rectangle's in the note's pixels, an image's in its own.
  function placeOfFinding(state, finding) {
    if (!finding || !state.skin) return null;
    const place = {};
    const v = valueOfFinding(state, finding);
    if (v) place.rect = state.skin.rects.find((r) => r.name === v.name) || null;
    const subject = finding.subject;
    const image = subject && subject.kind === 'image' ? subject.name : v ? skin.images[0] : null;
    const box = finding.box, pixel = finding.pixel;
    const same = box && place.rect && ['left', 'top', 'right', 'bottom'].every((k) => box[k] === place.rect[k]);
    if (image && pixel) Object.assign(place, { image, x: pixel.x, y: pixel.y, right: pixel.x, bottom: pixel.y });
    else if (image && box && !same && box.right > box.left && box.bottom > box.top)
      Object.assign(place, { image, x: box.left, y: box.top, right: box.right - 1, bottom: box.bottom - 1 });
    return place.rect || place.image ? place : null;
  }

  function setZoom(state, zoom) {
    state.zoom = Math.min(8, Math.max(1, Math.round(zoom)));
  }

  // Emoticons: the library and its pictures. `label` names the step;
  // none when it is the first library, or one restored.
  async function openEmoticons(state, lanes, name, bytes, label = steps.open(name)) {
    const list = await lanes.frame.run('emoticonLibrary', [bytes, name]);
    if (!list.ok) return refuse(state, list.findings);
    const before = state.emoticons;
    state.emoticons = { name, bytes, pictures: list.emoticons, findings: list.findings, replaced: [] };
    if (before && label) pushUndo(state, { label, emoticons: before });
    state.notice = name + ': ' + list.emoticons.length + ' emoticons, under Emoticons below';
    return 'emoticons';
  }

  async function replaceEmoticon(state, lanes, id, png, pngName) {
    const e = state.emoticons;
    if (!e) return refuse(state, [{ text: 'open an emoticon library first' }]);
    const replaced = await lanes.frame.run('replaceEmoticon', [e.bytes, id, png, e.name, pngName]);
    const done = replaced.ok;
    if (done) {
      state.chosen = id;
      state.emoticons = Object.assign({}, e, { bytes: replaced.library, pictures: replaced.emoticons,
                                               findings: replaced.findings,
                                               replaced: e.replaced.includes(id) ? e.replaced : e.replaced.concat(id) });
      pushUndo(state, { label: steps.replaceEmoticon(id), emoticons: e });
      state.notice = 'emoticon ' + id + ' replaced by ' + pngName;
    } else {
      refuse(state, replaced.findings);
    }
    report(state, 'emoticons', done ? state.notice : state.messages[state.messages.length - 1].text, !done, id);
    return done;
  }

  // Work kept from an earlier visit (see keptWork), whole: the skin, the
  // emoticons, the zoom and the selection. It is no step of this visit's
  // history, which starts anew, and it stays unsaved.
  async function restore(state, lanes, kept, changed) {
    let folder = state.folder, emoticons = state.emoticons;
    if (kept.skin) {
      const { name, images, text, named } = kept.skin;
      folder = newFolder(name, images, text, null, !!named);
      if (!await prepare(state, lanes, folder, '')) return false;
    }
    if (kept.emoticons) {
      const { name, bytes, replaced } = kept.emoticons;
      const list = await lanes.frame.run('emoticonLibrary', [bytes, name]);
      if (!list.ok) return refuse(state, list.findings);
      emoticons = { name, bytes, pictures: list.emoticons, findings: list.findings, replaced: replaced || [] };
    }
    show(state, folder);
    state.emoticons = emoticons;
    state.undo = [];
    state.redo = [];
    setZoom(state, kept.zoom || state.zoom);
    state.active = folder.values.some((v) => v.name === kept.active) ? kept.active : '';
    if (emoticons && emoticons.pictures.some((p) => p.id === kept.chosen)) state.chosen = kept.chosen;
    state.selected = -1;
    state.notice = 'restored the edits to ' + [kept.skin && folder.name, kept.emoticons && emoticons.name]
      .filter(Boolean).join(' and ') + '; the undo history starts anew';
    changed('note');
    checkFolder(state, lanes, folder, changed);
    return true;
  }

  root.StudioState = {
    steps, useContract, imageFiles, skinFiles, cells, isFixed, readLimit, mendOf, mend, suggestionOf, createState,
    refresh, openLibrary, openFolder, planFiles, takesFiles, replaceImage, rectOf, value, given, setRect, moveRect, resizeRect,
    setWritten, setCredit, setValues, endDrag, undo, redo, downloadBlocked, valueOfFinding, placeOfFinding, setZoom, holdView,
    replaceEmoticon, openEmoticons, say, dismiss, unsaved, markSaved, keptWork, show, newFolder, restore, select,
    choose, mark, showLayout, showGrid, setNotice,
  };
})(typeof globalThis !== 'undefined' ? globalThis : this);
