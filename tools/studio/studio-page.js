// studio-page.js: starts the page. Starts the core's workers from the
// inlined module, opens the built-in skin and emoticon library, and ties
// the controls to the state and the drawing. The page itself only
// composes an edit's note (see StudioState's prepare); what the author
// gives is read in the frame worker, and the checks and the Download button
// follow when the check worker has them. `window.studio`
// gives tests and the console the same objects.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const S = StudioState, R = StudioRender;
  const kSides = ['left', 'top', 'right', 'bottom'];
  // How long the page may be busy before it says so.
  const kSayWorkingAfterMs = 200;
  const kFrameMs = 1000 / 60;
  const kStoreAfterMs = 400;

  function inlined(id) {
    const binary = atob($(id).textContent.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const studio = {
    lanes: null, state: S.createState(), template: null, images: {}, handles: {}, flows: 0, reading: 0,
    labels: [], timings: { firstNote: 0, frames: [], dropped: 0 }, keeping: false,
  };
  window.studio = studio;
  const state = studio.state;

  // CSS pixels per note pixel: the zoom, made a whole number of device
  // pixels at any display scale.
  function scale() {
    const ratio = window.devicePixelRatio || 1;
    return Math.max(1, Math.round(state.zoom * ratio)) / ratio;
  }
  studio.scale = scale;

  // Every piece of work the page waits on, for "Working…" and for tests.
  function busy() {
    const counts = studio.lanes ? studio.lanes.counts : { frame: 0, check: 0 };
    return studio.flows > 0 || counts.frame + counts.check > 0;
  }
  // What the author gave is being read: said at once. Edits and checks
  // are said once they take longer than kSayWorkingAfterMs, so that a
  // drag does not blink.
  let workingTimer = null;
  function renderWorking() {
    const now = busy();
    document.body.dataset.busy = String(now);
    if (!now) {
      clearTimeout(workingTimer);
      workingTimer = null;
      $('working').textContent = '';
      return;
    }
    const say = () => {
      if (!busy()) return;
      const counts = studio.lanes ? studio.lanes.counts : { frame: 0 };
      $('working').textContent = studio.reading ? 'Working: reading what you gave…'
        : counts.frame ? 'Working: composing…' : 'Working: checking…';
    };
    if (studio.reading) say();
    if (!workingTimer) workingTimer = setTimeout(function again() {
      say();
      workingTimer = setTimeout(again, kSayWorkingAfterMs);
    }, kSayWorkingAfterMs);
  }
  function track(promise) {
    ++studio.flows;
    renderWorking();
    return promise.finally(() => {
      --studio.flows;
      renderWorking();
    });
  }
  // An action on what the author gave: said to be working from its start.
  function reading(promise) {
    ++studio.reading;
    renderWorking();
    return track(promise.finally(() => --studio.reading));
  }
  // Resolves once nothing is waiting and the last frame is drawn.
  studio.idle = () => new Promise((resolve) => {
    const poll = () => (busy() ? setTimeout(poll, 10)
      : requestAnimationFrame(() => (busy() ? setTimeout(poll, 10) : resolve())));
    poll();
  });

  // Edits timed from their pointer event to the painted frame that shows
  // them (or a newer edit): the frame after the one the note was drawn
  // for has begun, so that one was painted.
  const unpainted = [];
  function edited(time) {
    if (time !== undefined) unpainted.push({ time, folder: state.folder });
  }
  function notePainted() {
    if (!unpainted.length) return;
    const shown = state.folder, drawn = unpainted.findIndex((e) => e.folder === shown);
    if (drawn < 0) return;
    const done = unpainted.splice(0, drawn + 1);
    requestAnimationFrame(() => setTimeout(() => {
      const now = performance.now();
      for (const e of done) studio.timings.frames.push(now - e.time);
    }));
  }
  // A frame is dropped when it begins with an edit waiting for longer
  // than a frame.
  function watchFrames() {
    const tick = (now) => {
      if (unpainted.length && now - unpainted[0].time > kFrameMs) ++studio.timings.dropped;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }

  function changed(what) {
    if (what === 'note') {
      renderNote();
      renderFields();
      renderHistory();
      renderDownload();
      notePainted();
    } else if (what === 'check') {
      renderChecks();
      renderDownload();
      renderFields();
      renderImages();
    } else {
      render();
    }
    scheduleStore();
  }

  // An edit made `state.folder`: its note and checks follow.
  function refresh(time) {
    edited(time);
    renderHistory();
    renderFields();
    return track(S.refresh(state, studio.lanes, changed));
  }

  function nameOfFinding(finding) {
    const v = S.valueOfFinding(state, finding);
    return v ? v.name : '';
  }

  function place() {
    return S.placeOfFinding(state, state.findings[state.selected]);
  }

  // The note and its layout alone: what a drag changes.
  function renderNote() {
    const { skin } = state;
    if (!skin) return;
    R.drawNote($('note'), skin, state.view, scale());
    const marked = place();
    const onNote = marked && (!marked.image || marked.image === studio.contract.images[0].file) ? marked : null;
    studio.labels = R.drawLayout($('overlay'), skin, state.view, scale(), state.showLayout, state.active,
                                 !S.isFixed(state.active), onNote);
    R.drawActualSize($('note-1x'), skin);
    renderActiveRule();
    renderSelection();
  }

  function renderSelection() {
    const select = $('selected-rect'), names = state.skin.rects.map((r) => r.name);
    if (select.dataset.names !== names.join('|')) {
      select.textContent = '';
      for (const name of [''].concat(names)) {
        const option = document.createElement('option');
        option.value = name;
        option.textContent = name || 'none';
        select.appendChild(option);
      }
      select.dataset.names = names.join('|');
    }
    select.value = state.active;
  }

  // The rule of the rectangle being edited, beside the note, so that it is
  // read before a drag breaks it; the other cells' rules refer to cell 1's.
  function renderActiveRule() {
    const ruleOf = (name) => (studio.contract.values.find((v) => v.name === name) || {}).rule;
    const rule = state.active && ruleOf(state.active);
    const line = $('active-rule');
    line.textContent = '';
    if (!rule) return;
    // The rule names its shape; the other cells' refer to the first's.
    const first = S.cells()[0];
    const more = S.cells().includes(state.active) && state.active !== first ? '; ' + first + ': ' + ruleOf(first) : '';
    line.textContent = rule + more;
  }

  // Messages stay until the author dismisses them.
  function renderList(list, items) {
    list.textContent = '';
    for (const item of items) {
      const line = document.createElement('li');
      if (item.failed) line.className = 'failed';
      const text = document.createElement('span');
      text.textContent = item.text;
      const dismiss = document.createElement('button');
      dismiss.type = 'button';
      dismiss.className = 'dismiss';
      dismiss.textContent = '×';
      dismiss.setAttribute('aria-label', 'Dismiss');
      dismiss.addEventListener('click', () => {
        S.dismiss(state, item.id);
        render();
      });
      line.append(text, dismiss);
      list.appendChild(line);
    }
  }

  function renderHistory() {
    const back = state.undo[state.undo.length - 1], forward = state.redo[state.redo.length - 1];
    $('undo').disabled = !back;
    $('redo').disabled = !forward;
    $('undo').setAttribute('aria-label', back ? 'Undo ' + back.label : 'Undo');
    $('redo').setAttribute('aria-label', forward ? 'Redo ' + forward.label : 'Redo');
    $('history').textContent = back ? 'Undo: ' + back.label : '';
  }

  function renderChecks() {
    R.drawChecks($('checks'), $('check-summary'), state.findings, state.selected, nameOfFinding, (index) => {
      S.mark(state, index);
      render();
    }, {
      unshown: (state.check && state.check.unshown) || 0,
      ruleOf: (finding) => studio.rules.get(finding.rule) || '',
      mendText: (finding) => {
        const suggested = S.suggestionOf(state, finding);
        return suggested ? mendText(suggested) : '';
      },
      mend: (finding) => mend(S.suggestionOf(state, finding)),
    });
    if (!state.checked) {
      $('check-summary').textContent = 'Checking…';
      $('check-summary').className = 'checking';
    }
    const notes = $('check-notes');
    notes.textContent = '';
    for (const note of (state.check && state.check.notes) || []) {
      const item = document.createElement('li');
      item.textContent = note;
      notes.appendChild(item);
    }
  }

  function renderDownload() {
    const why = S.downloadBlocked(state);
    $('download-dll').disabled = why !== '';
    $('download-why').textContent = why;
  }

  function render() {
    renderList($('message'), state.messages);
    $('notice').textContent = state.notice;
    renderHistory();
    if (!state.skin) return;
    $('library-name').textContent = state.name;
    $('zoom').value = String(state.zoom);
    $('zoom-value').textContent = state.zoom + '×';
    $('stage').classList.toggle('large', state.zoom >= 6);
    renderNote();
    renderChecks();
    renderDownload();
    renderFields();
    renderImages();
    renderEmoticons();
    $('reload-images').disabled = !S.imageFiles().some((file) => studio.handles[file]);
    scheduleStore();
  }
  studio.render = render;

  // The fields follow the state, except the one being typed in unless
  // `all`. Each shows its value as skin.ini holds it: what the core read,
  // or, where it could not read it, the text as written, for the author to
  // mend there.
  function renderFields(all) {
    for (const row of document.querySelectorAll('#layout-fields tr[data-name]')) {
      const v = S.given(state, row.dataset.name), inputs = Array.from(row.querySelectorAll('input[data-side]'));
      if (inputs.includes(document.activeElement) && !all) continue;
      const parts = !v ? ['', '', '', ''] : v.line > 0 ? v.numbers.map(String) : v.given.split(',').map((p) => p.trim());
      const shown = parts.length === 4 ? parts : [v.given, '', '', ''];
      inputs.forEach((input, i) => {
        if (input.value !== shown[i]) input.value = shown[i];
      });
      row.classList.toggle('active', row.dataset.name === state.active);
    }
    for (const input of document.querySelectorAll('#settings-fields [data-name]')) {
      if (input === document.activeElement && !all) continue;
      const v = S.given(state, input.dataset.name);
      const shown = !v ? '' : v.line > 0 ? (v.kind === 'text' ? v.text : String(v.numbers[0])) : v.given;
      if (input.value !== shown) input.value = shown;
    }
    for (const shown of document.querySelectorAll('#settings-fields output[data-shows]')) {
      const v = S.given(state, shown.dataset.shows);
      shown.textContent = !v ? '' : v.line > 0 ? v.numbers.slice(0, shown.dataset.kind === 'colour' ? 3 : 1).join(', ')
        : v.given;
    }
    for (const button of document.querySelectorAll('button[data-mends]')) {
      const suggested = S.mendOf(state, button.dataset.mends);
      button.hidden = !suggested;
      if (suggested) {
        button.textContent = mendText(suggested);
        button.setAttribute('aria-label', 'Mend ' + suggested.name + ' to ' + mendText(suggested).slice(6));
      }
    }
  }

  // The words of a mend, wherever it is offered: the value as it would be.
  function mendText(suggested) {
    const kind = studio.contract.values.find((v) => v.name === suggested.name).kind;
    return 'Mend: ' + suggested.numbers.slice(0, kind === 'rect' ? 4 : kind === 'colour' ? 3 : 1).join(', ');
  }

  function renderImages() {
    const marked = place();
    for (const file of S.imageFiles()) {
      renderList($('report-' + file), state.reports.filter((r) => r.target === file));
      const bytes = state.folder && state.folder.images[file];
      if (!bytes) continue;
      const decoded = studio.images[file];
      if (!decoded || decoded.bytes !== bytes) {
        const entry = studio.images[file] = { bytes, image: null };
        track(studio.lanes.frame.run('decodePng', [bytes, file]).then((r) => {
          if (studio.images[file] !== entry) return;
          entry.image = r.ok ? r : null;
          renderImages();
        }));
        continue;
      }
      if (decoded.image)
        R.drawImage($('image-' + file), decoded.image, 4, marked && marked.image === file ? marked : null);
    }
  }

  function renderEmoticons() {
    const e = state.emoticons;
    $('download-emoticons').disabled = !e;
    document.querySelector('[data-input="replace-emoticon"]').disabled = !e;
    renderList($('emoticon-report'), state.reports.filter((r) => r.target === 'emoticons'));
    if (!e) return;
    $('emoticon-name').textContent = e.name + ': chosen ' + state.chosen;
    const list = $('emoticon-findings');
    list.textContent = '';
    for (const f of e.findings) {
      const item = document.createElement('li');
      item.textContent = f.text;
      list.appendChild(item);
    }
    const chosen = e.pictures.find((p) => p.id === state.chosen);
    if (chosen) R.drawLargeEmoticon($('emoticon-large'), chosen);
    $('emoticon-large-caption').textContent = state.chosen + (e.replaced.includes(state.chosen) ? ', replaced' : '');
    if (studio.drawnEmoticons !== e || studio.drawnChoice !== state.chosen) {
      const focused = document.activeElement && document.activeElement.dataset.id;
      R.drawEmoticons($('emoticon-grid'), e.pictures, state.chosen, e.replaced, (id) => {
        S.choose(state, id);
        render();
      }, (tile, id) => dropTarget(tile, (files) => {
        if (files.length !== 1) return say('Drop one 18 × 18 PNG onto the picture it replaces.');
        replaceEmoticon(id, files[0]);
      }));
      studio.drawnEmoticons = e;
      studio.drawnChoice = state.chosen;
      const again = focused && document.querySelector('.emoticon[data-id="' + focused + '"]');
      if (again) again.focus();
    }
  }

  // Each rectangle's row of fields and rule, and the settings, from the
  // rules skin.ini's comments state.
  function buildFields() {
    const layout = $('layout-fields'), settings = $('settings-fields');
    for (const rule of studio.contract.values) {
      const v = S.value(state, rule.name);
      const row = document.createElement('tr');
      row.dataset.name = rule.name;
      const head = document.createElement('th');
      head.textContent = rule.name;
      row.appendChild(head);
      const cell = (child) => {
        const td = document.createElement('td');
        if (child) td.appendChild(child);
        row.appendChild(td);
        return td;
      };
      const input = (tag, attributes) => {
        const element = document.createElement(tag);
        Object.assign(element, attributes.props || {});
        for (const [k, val] of Object.entries(attributes.data)) element.dataset[k] = val;
        element.setAttribute('aria-label', rule.name + (attributes.data.side ? ' ' + attributes.data.side : ''));
        element.addEventListener('change', () => fieldChanged(element));
        element.addEventListener('blur', () => setTimeout(renderFields));
        return element;
      };
      // A shape of the wrong size, or a value the core has a right one
      // for, is mended with one click.
      const mendButton = document.createElement('button');
      mendButton.type = 'button';
      mendButton.className = 'mend';
      mendButton.dataset.mends = rule.name;
      mendButton.hidden = true;
      mendButton.addEventListener('click', () => mend(S.mendOf(state, rule.name)));
      if (rule.kind === 'rect') {
        for (const side of kSides)
          cell(input('input', { props: { type: 'text', inputMode: 'numeric', size: 6 }, data: { name: rule.name, side } }));
        // Passing through a row by Tab leaves the selection on the note
        // alone; an edit in the row selects its rectangle.
        cell(mendButton);
        cell().textContent = rule.rule;
        layout.appendChild(row);
      } else {
        if (rule.kind === 'text')
          cell(input('textarea', { props: { rows: 2, cols: 48 }, data: { name: rule.name, kind: 'text' } }));
        else if (rule.kind === 'integer')
          cell(input('input', { props: { type: 'text', inputMode: 'numeric', size: 12 },
                                data: { name: rule.name, kind: 'integer' } }));
        else {
          // A setting with one legal value, shown as skin.ini gives it.
          const shown = document.createElement('output');
          shown.dataset.shows = rule.name;
          shown.dataset.kind = rule.kind;
          shown.setAttribute('aria-label', rule.name);
          cell(shown);
        }
        cell(mendButton);
        cell().textContent = rule.rule;
        settings.appendChild(row);
      }
    }
  }

  // The core's suggestion taken, from the findings or the layout table alike.
  function mend(suggested) {
    if (S.mend(state, suggested)) refresh();
  }

  // A button that opens its hidden file input: a label round the input
  // is skipped by Tab, a button is not.
  function pickerButton(button) {
    button.addEventListener('click', () => $(button.dataset.input).click());
  }

  function buildImagePanels() {
    const panels = $('image-panels');
    for (const rule of studio.contract.images) {
      const panel = document.createElement('figure');
      panel.className = 'image-panel';
      panel.dataset.file = rule.file;
      const canvas = document.createElement('canvas');
      canvas.id = 'image-' + rule.file;
      const caption = document.createElement('figcaption');
      const title = document.createElement('b');
      title.textContent = rule.file;
      const text = document.createElement('span');
      text.textContent = ' (RCDATA ' + rule.id + '): ' + rule.rule + '. ';
      const input = document.createElement('input');
      input.type = 'file';
      input.accept = '.png';
      input.hidden = true;
      input.id = 'replace-' + rule.file;
      input.addEventListener('change', () => {
        if (input.files[0]) replaceImage(rule.file, input.files[0]);
        input.value = '';
      });
      const picker = document.createElement('button');
      picker.type = 'button';
      picker.className = 'picker';
      picker.dataset.input = input.id;
      picker.textContent = 'Replace';
      picker.setAttribute('aria-label', 'Replace ' + rule.file);
      pickerButton(picker);
      const download = document.createElement('button');
      download.type = 'button';
      download.textContent = 'Download';
      download.setAttribute('aria-label', 'Download ' + rule.file);
      download.id = 'download-' + rule.file;
      download.addEventListener('click', () => downloadImage(rule.file));
      const report = document.createElement('ul');
      report.className = 'report';
      report.id = 'report-' + rule.file;
      report.setAttribute('role', 'status');
      caption.append(title, text, picker, input, ' ', download, report);
      panel.append(canvas, caption);
      dropTarget(panel, (files, handles) => {
        if (files.length !== 1) return say('Drop one PNG onto ' + rule.file + '.');
        if (handles[0]) studio.handles[rule.file] = handles[0];
        replaceImage(rule.file, files[0]);
      });
      panels.appendChild(panel);
    }
  }

  function say(message) {
    S.say(state, message);
    render();
  }

  // A file's bytes, or null with the reason said; its size is bounded
  // before it is read, so a huge file costs nothing and never reaches the
  // core.
  async function bytesOf(file) {
    const most = S.readLimit(file.name);
    if (file.size > most) {
      say(file.name + ': ' + file.size + ' bytes, larger than ' + most + ' bytes (' + most / (1024 * 1024) +
          ' MB), the most that is read');
      return null;
    }
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      say(file.name + ': cannot be read (' + error.message + ')');
      return null;
    }
  }

  // A field's text is the value as the author writes it in skin.ini, and
  // the core reads it as pack does. A side typed as a plain whole number
  // edits the rectangle within the shapes the host fixes (the cells move
  // as one row); anything else goes to the core as written, which then
  // says what is wrong with it.
  function fieldChanged(input) {
    const name = input.dataset.name;
    if (!state.values) return;
    let done = false;
    if (input.dataset.side) {
      const typed = input.value.trim(), r = S.rectOf(state, name);
      if (r && typed !== '' && String(Number(typed) | 0) === typed) {
        r[input.dataset.side] = Number(typed);
        S.select(state, name);
        done = S.setRect(state, name, r);
      } else {
        const sides = Array.from(input.closest('tr').querySelectorAll('input[data-side]'));
        done = S.setWritten(state, name, sides.map((i) => i.value.trim()).filter(Boolean).join(', '));
      }
    } else if (input.dataset.kind === 'text') {
      // Shown as its characters, a credit is given so; shown as written
      // (the core could not read it), it is mended as written. A line
      // break can only be written as its escape.
      const v = S.given(state, name);
      done = v && v.line <= 0 && !/[\r\n]/.test(input.value) ? S.setWritten(state, name, input.value.trim())
        : S.setCredit(state, name, input.value);
    } else {
      done = S.setWritten(state, name, input.value.trim());
    }
    if (done) refresh();
  }

  // Each action the author starts is waited on from its first step, the
  // reading of the file.
  const replaceImage = (file, picked) => reading((async () => {
    const bytes = await bytesOf(picked);
    if (!bytes) return;
    await S.replaceImage(state, studio.lanes, file, bytes, picked.name, changed);
    render();
  })());

  const replaceEmoticon = (id, picked) => reading((async () => {
    const bytes = await bytesOf(picked);
    if (!bytes) return;
    await S.replaceEmoticon(state, studio.lanes, id, bytes, picked.name);
    render();
  })());

  const openFiles = (...args) => reading(openFilesNow(...args));

  // `how` is "dropped" or "chosen", for the words of a refusal.
  async function openFilesNow(list, how, handles = [], folderName = '') {
    const files = Array.from(list);
    if (files.length === 1 && /\.(dll|exe)$/i.test(files[0].name)) {
      const bytes = await bytesOf(files[0]);
      if (!bytes) return;
      await S.openLibrary(state, studio.lanes, files[0].name, bytes, changed);
      return render();
    }
    if (files.length === 1 && /\.png$/i.test(files[0].name) && !S.imageFiles().includes(files[0].name))
      return say(files[0].name + (how === 'dropped' ? ': drop a single PNG onto the image it replaces'
        : ': a single PNG replaces one image: choose it with that image\'s Replace button, under Images'));
    const given = {};
    for (const f of files)
      if (!(given[f.name] = await bytesOf(f))) return;
    const done = await S.openFolder(state, studio.lanes, given, changed, folderName,
                                    how === 'reloaded' ? 'reload the images' : '');
    if (done) files.forEach((f, i) => {
      if (S.imageFiles().includes(f.name)) studio.handles[f.name] = handles[i] || null;
    });
    render();
  }

  function download(bytes, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  async function downloadImage(file) {
    const converted = await track(studio.lanes.frame.run('convertPng', [state.folder.images[file], file]));
    if (!converted.ok) return say(converted.findings.map((f) => f.text).join('\n'));
    download(converted.png, file, 'image/png');
  }

  // The DLL is named after what was opened: a library by its own name, a
  // folder by its folder's where the browser tells it.
  function dllName() {
    if (/\.dll$/i.test(state.name)) return state.name;
    return state.folderNamed ? state.name + '.dll' : 'skin.dll';
  }

  function dropTarget(element, onFiles) {
    element.addEventListener('dragover', (event) => {
      event.preventDefault();
      event.stopPropagation();
      element.classList.add('dropping');
    });
    element.addEventListener('dragleave', () => element.classList.remove('dropping'));
    element.addEventListener('drop', (event) => {
      event.preventDefault();
      event.stopPropagation();
      element.classList.remove('dropping');
      // The entries and handles are only to be had while the event lasts;
      // a handle lets the file be read again after it is repainted.
      const items = Array.from(event.dataTransfer.items || []);
      const entries = items.map((item) => item.webkitGetAsEntry ? item.webkitGetAsEntry() : null);
      const handles = Promise.all(items.map((item) => item.getAsFileSystemHandle
        ? item.getAsFileSystemHandle().catch(() => null) : null));
      const files = Array.from(event.dataTransfer.files);
      if (!entries.some((entry) => entry && entry.isDirectory)) {
        if (files.length) handles.then((found) => onFiles(files, found.map((h) => h && h.kind === 'file' ? h : null)));
        return;
      }
      const folder = entries.find((entry) => entry && entry.isDirectory);
      skinFilesIn(entries).then((found) => found.length ? onFiles(found, [], folder.name)
        : say('The folder dropped holds none of ' + S.skinFiles().join(', ') + '.'),
      // Chromium reads no dropped folder for a page opened from disk.
      () => say('The folder dropped cannot be read' + (location.protocol === 'file:' ? ' by a page opened from disk' : '') +
                ': drop the files in it, or choose them with "Open skin files".'));
    });
  }

  // A skin's folder dragged whole from the desktop: the skin's files in it
  // (its other files, sources and notes, are left alone), and any files
  // dropped with it.
  async function skinFilesIn(entries) {
    const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
    const found = [];
    for (const entry of entries) {
      if (entry && entry.isFile) found.push(await fileOf(entry));
      if (!entry || !entry.isDirectory) continue;
      const reader = entry.createReader();
      for (let batch; (batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject))).length;)
        for (const inner of batch)
          if (inner.isFile && S.skinFiles().includes(inner.name)) found.push(await fileOf(inner));
    }
    return found;
  }

  // The images read again from the files they were dropped from, as one
  // step, after the author repainted them.
  const reloadImages = () => reading(reloadImagesNow());
  async function reloadImagesNow() {
    const files = [];
    for (const file of S.imageFiles()) {
      const handle = studio.handles[file];
      if (!handle) continue;
      try {
        const read = await handle.getFile();
        files.push(new File([await read.arrayBuffer()], file));
      } catch (error) {
        return say(file + ': cannot be read again (' + error.message + ')');
      }
    }
    if (files.length) await openFilesNow(files, 'reloaded', files.map((f) => studio.handles[f.name]));
  }

  // The largest zoom, up to the usual 4×, at which the whole note is in
  // the window, so that a small screen starts with all of it in view.
  function fittingZoom() {
    const stage = $('stage'), style = getComputedStyle(stage), { view } = state;
    const width = stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const height = window.innerHeight - $('note-frame').getBoundingClientRect().top - parseFloat(style.paddingBottom);
    return Math.max(1, Math.min(4, Math.floor(Math.min(width / (view.right - view.left),
                                                       height / (view.bottom - view.top)))));
  }

  function undo() {
    if (S.undo(state)) refresh();
    render();
  }
  function redo() {
    if (S.redo(state)) refresh();
    render();
  }

  // The working folder, kept in the browser's storage while it holds
  // edits not yet downloaded, and offered back on the next load.
  const kStore = { database: 'skin-studio', table: 'work', key: 'folder' };
  function database() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(kStore.database, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(kStore.table);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }
  async function storage(mode, act) {
    const db = await database();
    try {
      return await new Promise((resolve, reject) => {
        const request = act(db.transaction(kStore.table, mode).objectStore(kStore.table));
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    } finally {
      db.close();
    }
  }
  // Kept a moment after an edit, so that a drag's frames are not each
  // written; what a download or a restore settles is written at once.
  let storeTimer = null, storing = Promise.resolve();
  function scheduleStore() {
    if (!studio.keeping) return;
    clearTimeout(storeTimer);
    storeTimer = setTimeout(storeNow, kStoreAfterMs);
  }
  function storeNow() {
    clearTimeout(storeTimer);
    storeTimer = null;
    storing = storing.then(store);
    return track(storing);
  }
  // Resolves once the work as it now is has been kept (for tests).
  studio.kept = async () => {
    if (storeTimer) storeNow();
    await storing;
  };
  async function store() {
    try {
      // Work offered back and not yet answered for stays until it is.
      if (!S.unsaved(state)) return $('restore').hidden && await storage('readwrite', (t) => t.delete(kStore.key));
      const kept = S.keptWork(state);
      if (kept) await storage('readwrite', (t) => t.put(Object.assign(kept, { time: Date.now() }), kStore.key));
    } catch (error) {
      // A browser that keeps nothing for pages opened from disk: the
      // unload prompt still guards the work.
    }
  }
  // A download saved what it gave, and the kept work follows in the same step.
  function saved(what) {
    S.markSaved(state, what);
    storeNow();
  }
  async function offerStored() {
    let kept = null;
    try {
      kept = await storage('readonly', (t) => t.get(kStore.key));
    } catch (error) {
      return;
    }
    if (!kept) return;
    const box = $('restore');
    box.textContent = '';
    const text = document.createElement('span');
    const names = [kept.skin && kept.skin.name, kept.emoticons && kept.emoticons.name].filter(Boolean);
    if (!names.length) return;
    text.textContent = 'Edits to ' + names.join(' and ') + ' from ' + new Date(kept.time).toLocaleString() +
      ' were not downloaded. ';
    const restore = document.createElement('button');
    restore.type = 'button';
    restore.id = 'restore-work';
    restore.textContent = 'Restore them';
    const discard = document.createElement('button');
    discard.type = 'button';
    discard.id = 'discard-work';
    discard.textContent = 'Discard them';
    box.append(text, restore, ' ', discard);
    box.hidden = false;
    restore.addEventListener('click', async () => {
      box.hidden = true;
      await track(S.restore(state, studio.lanes, kept, changed));
      render();
      storeNow();
    });
    discard.addEventListener('click', () => {
      box.hidden = true;
      track(storage('readwrite', (t) => t.delete(kStore.key)));
    });
  }

  async function start() {
    studio.template = inlined('studio-template');
    const module = await WebAssembly.compile(inlined('studio-wasm'));
    studio.lanes = StudioJobs.startLanes($('studio-worker-source').textContent, module, studio.template,
                                         renderWorking);
    const core = await StudioCore.load(module);
    studio.lanes.local = StudioJobs.localLane(StudioOps.over(core, studio.template));
    studio.contract = core.contract();
    studio.rules = new Map(studio.contract.rules.map((r) => [r.id, r.text]));
    S.useContract(studio.contract);
    S.choose(state, studio.contract.emoticons.first);
    $('download-ini').textContent = 'Download ' + studio.contract.iniFile;
    $('values-file').textContent = studio.contract.iniFile;
    for (const id of ['emoticon-set', 'emoticon-size', 'emoticon-corners', 'near-key-colour', 'emoticon-unique']) {
      const item = document.createElement('li');
      item.textContent = studio.rules.get(id);
      $('emoticon-rules').appendChild(item);
    }
    const builtin = await S.openLibrary(state, studio.lanes, 'brevane.dll', studio.template, changed);
    if (builtin !== 'skin') throw new Error(state.messages.map((m) => m.text).join('; '));
    S.setZoom(state, fittingZoom());
    buildFields();
    buildImagePanels();
    render();
    // From the start of the navigation, so the parsing of the inlined
    // module counts too.
    studio.timings.firstNote = performance.now();
    await S.openEmoticons(state, studio.lanes, 'smileys.dll', inlined('studio-emoticons'));
    S.setNotice(state, '');
    S.markSaved(state);
    render();
    watchFrames();

    StudioEdit.attach($('note-frame'), {
      state,
      scale,
      edit: (name, rect, time) => {
        if (S.setRect(state, name, rect, null)) refresh(time);
      },
      release: (before, name) => {
        S.endDrag(state, before, name);
        renderHistory();
        scheduleStore();
      },
      activate: (name) => {
        S.select(state, name);
        renderNote();
        renderFields();
      },
      // Released, the view fits the layout again: a rectangle dragged past
      // the margin comes into view.
      hold: (held) => {
        S.holdView(state, held);
        if (!held) renderNote();
      },
      pointer: (point) => {
        $('pointer-at').textContent = point ? 'x ' + Math.floor(point.x) + ', y ' + Math.floor(point.y) : '';
      },
    });
    $('note-frame').addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && state.active) {
        S.select(state, '');
        event.preventDefault();
        renderNote();
        renderFields();
        return;
      }
      const step = StudioEdit.keyStep(event);
      if (!step || !state.active) return;
      event.preventDefault();
      if (S.moveRect(state, state.active, step[0], step[1])) refresh(event.timeStamp);
    });
    $('selected-rect').addEventListener('change', (event) => {
      S.select(state, event.target.value);
      renderNote();
      renderFields();
    });
    // Ctrl+Z is the page's undo wherever the focus is: in a field, what was
    // typed there is an edit first, and then undone with the rest.
    document.addEventListener('keydown', (event) => {
      if (!(event.ctrlKey || event.metaKey)) return;
      const key = event.key.toLowerCase();
      const back = key === 'z' && !event.shiftKey, forward = key === 'y' || (key === 'z' && event.shiftKey);
      if (!back && !forward) return;
      event.preventDefault();
      const field = event.target.dataset && event.target.dataset.name ? event.target : null;
      if (field) fieldChanged(field);
      if (back) undo();
      else redo();
      renderFields(true);
    });
    $('undo').addEventListener('click', undo);
    $('redo').addEventListener('click', redo);
    $('zoom').addEventListener('input', (event) => {
      S.setZoom(state, Number(event.target.value));
      render();
    });
    $('show-layout').addEventListener('change', (event) => {
      S.showLayout(state, event.target.checked);
      render();
    });
    for (const button of document.querySelectorAll('button.picker[data-input]'))
      if (!button.closest('.image-panel')) pickerButton(button);
    for (const id of ['open-dll', 'open-folder', 'open-emoticons'])
      $(id).addEventListener('change', (event) => {
        if (event.target.files.length) openFiles(event.target.files, 'chosen');
        event.target.value = '';
      });
    dropTarget($('stage'), (files, handles, name) => openFiles(files, 'dropped', handles, name));
    dropTarget($('emoticons'), (files) => openFiles(files, 'dropped'));
    $('replace-emoticon').addEventListener('change', (event) => {
      const picked = event.target.files[0];
      event.target.value = '';
      if (picked && state.emoticons) replaceEmoticon(state.chosen, picked);
    });
    $('reload-images').addEventListener('click', reloadImages);
    $('download-dll').addEventListener('click', () => {
      if (S.downloadBlocked(state)) return;
      // The bytes checked for exactly the edit shown.
      download(state.check.dll, dllName());
      saved('skin');
    });
    $('download-ini').addEventListener('click', () => {
      if (state.files) download(state.files[studio.contract.iniFile], studio.contract.iniFile, 'text/plain');
    });
    $('download-emoticons').addEventListener('click', () => {
      if (!state.emoticons) return;
      download(state.emoticons.bytes, state.emoticons.name);
      saved('emoticons');
    });
    // Leaving: what waits to be kept is kept now, as far as the browser lets it.
    window.addEventListener('pagehide', () => {
      if (storeTimer) storeNow();
    });
    window.addEventListener('beforeunload', (event) => {
      if (!S.unsaved(state)) return;
      event.preventDefault();
      event.returnValue = '';
    });
    await offerStored();
    studio.keeping = true;
    document.body.dataset.ready = 'true';
  }

  start().catch((error) => {
    $('message').textContent = 'The studio did not start: ' + error.message;
    document.body.dataset.ready = 'failed';
  });
})();
