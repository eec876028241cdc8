// studio-page.js: starts the page. Loads the core from the inlined module,
// opens the built-in skin, and ties the controls to the state and the
// drawing. `window.studio` gives tests and the console the same objects.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const S = StudioState, R = StudioRender;
  const kSides = ['left', 'top', 'right', 'bottom'];

  function inlined(id) {
    const binary = atob($(id).textContent.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const studio = { core: null, state: S.createState(), template: null, timings: {}, rules: null, images: {} };
  window.studio = studio;
  const state = studio.state;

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
    R.drawNote($('note'), skin, state.view, state.zoom);
    R.drawLayout($('overlay'), skin, state.view, state.zoom, state.showLayout, state.active,
                 !S.kFixedSize.has(state.active), place());
    renderActiveRule();
  }

  // The rule of the rectangle being edited, beside the note, so that it is
  // read before a drag breaks it; the other cells' rules refer to cell 1's.
  function renderActiveRule() {
    const ruleOf = (name) => (studio.rules.values.find((v) => v.name === name) || {}).rule;
    const rule = state.active && ruleOf(state.active);
    const line = $('active-rule');
    line.textContent = '';
    if (!rule) return;
    const name = document.createElement('b');
    name.textContent = state.active;
    const own = rule.startsWith('the ' + state.active + ': ') ? rule.slice(state.active.length + 6) : rule;
    const more = S.kCells.includes(state.active) && state.active !== S.kCells[0] ? '; cell 1: ' + ruleOf(S.kCells[0]) : '';
    line.append(name, ': ' + own + more);
  }

  function render() {
    $('message').textContent = state.message;
    $('notice').textContent = state.notice;
    $('undo').disabled = state.undo.length === 0;
    $('redo').disabled = state.redo.length === 0;
    if (!state.skin) return;
    $('library-name').textContent = state.name;
    $('zoom').value = String(state.zoom);
    $('zoom-value').textContent = state.zoom + '×';
    renderNote();
    R.drawChecks($('checks'), $('check-summary'), state.findings, state.selected, nameOfFinding, (index) => {
      state.selected = index === state.selected ? -1 : index;
      render();
    });
    const notes = $('check-notes');
    notes.textContent = '';
    for (const note of state.skin.notes || []) {
      const item = document.createElement('li');
      item.textContent = note;
      notes.appendChild(item);
    }
    const why = S.downloadBlocked(state);
    $('download-dll').disabled = why !== '';
    $('download-why').textContent = why;
    renderFields();
    renderImages();
    renderEmoticons();
  }
  studio.render = render;

  // The numeric fields follow the state, except the one being typed in.
  function renderFields() {
    for (const input of document.querySelectorAll('#layout-fields input, #settings-fields input')) {
      if (input === document.activeElement) continue; // the author's typing stays
      const v = S.value(state, input.dataset.name);
      input.value = !v ? '' : input.dataset.side ? String(v.numbers[kSides.indexOf(input.dataset.side)])
        : input.dataset.kind === 'text' ? v.text : String(v.numbers[0]);
    }
    for (const row of document.querySelectorAll('#layout-fields tr'))
      row.classList.toggle('active', row.dataset.name === state.active);
  }

  // The last replacement's outcome, in the panel it was dropped on.
  function renderReport(element, target) {
    const report = state.report && state.report.target === target ? state.report : null;
    element.textContent = report ? report.text : '';
    element.classList.toggle('failed', !!(report && report.failed));
  }

  function renderImages() {
    const marked = place();
    for (const file of S.kImageFiles) {
      renderReport($('report-' + file), file);
      const bytes = state.files && state.files[file];
      if (!bytes) continue;
      let decoded = studio.images[file];
      if (!decoded || decoded.bytes !== bytes) {
        const r = studio.core.decodePng(bytes, file);
        decoded = studio.images[file] = { bytes, image: r.ok ? r : null };
      }
      const canvas = $('image-' + file);
      if (decoded.image) R.drawImage(canvas, decoded.image, 4, marked && marked.image === file ? marked : null);
    }
  }

  function renderEmoticons() {
    const e = state.emoticons;
    $('download-emoticons').disabled = !e;
    $('replace-emoticon').disabled = !e;
    renderReport($('emoticon-report'), 'emoticons');
    if (!e) return;
    $('emoticon-name').textContent = e.name + ': chosen ' + e.chosen;
    const list = $('emoticon-findings');
    list.textContent = '';
    for (const f of e.findings) {
      const item = document.createElement('li');
      item.textContent = f.text;
      list.appendChild(item);
    }
    if (studio.drawnEmoticons !== e.pictures || studio.drawnChoice !== e.chosen) {
      R.drawEmoticons($('emoticon-grid'), e.pictures, e.chosen, (id) => {
        e.chosen = id;
        render();
      }, (tile, id) => dropTarget(tile, (files) => {
        if (files.length !== 1) return say('Drop one 18 × 18 PNG onto the picture it replaces.');
        replaceEmoticon(id, files[0]);
      }));
      studio.drawnEmoticons = e.pictures;
      studio.drawnChoice = e.chosen;
    }
  }

  // Each rectangle's row of fields and rule, and the settings, from the
  // rules skin.ini's comments state.
  function buildFields() {
    const layout = $('layout-fields'), settings = $('settings-fields');
    for (const rule of studio.rules.values) {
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
      const input = (attributes) => {
        const element = document.createElement('input');
        Object.assign(element, attributes.props || {});
        for (const [k, val] of Object.entries(attributes.data)) element.dataset[k] = val;
        element.setAttribute('aria-label', rule.name + (attributes.data.side ? ' ' + attributes.data.side : ''));
        element.addEventListener('change', () => fieldChanged(element));
        element.addEventListener('blur', () => setTimeout(renderFields));
        return element;
      };
      if (v && v.kind === 'rect') {
        for (const side of kSides) cell(input({ props: { type: 'number', step: 1 }, data: { name: rule.name, side } }));
        cell().textContent = rule.rule;
        row.addEventListener('focusin', () => { state.active = rule.name; renderNote(); renderFields(); });
        layout.appendChild(row);
      } else {
        const fixed = rule.name === 'icon count' || rule.name === 'key colour';
        if (fixed) cell().textContent = v ? (rule.name === 'key colour' ? v.numbers.slice(0, 3).join(', ') : String(v.numbers[0])) : '';
        else if (rule.name === 'credit') cell(input({ props: { type: 'text', maxLength: 127, size: 48 }, data: { name: rule.name, kind: 'text' } }));
        else cell(input({ props: { type: 'number', step: 1 }, data: { name: rule.name, kind: 'integer' } }));
        cell().textContent = rule.rule;
        settings.appendChild(row);
      }
    }
  }

  function buildImagePanels() {
    const panels = $('image-panels');
    for (const rule of studio.rules.images) {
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
      const picker = document.createElement('label');
      picker.className = 'button';
      picker.textContent = 'Replace';
      const input = document.createElement('input');
      input.type = 'file';
      input.accept = '.png';
      input.id = 'replace-' + rule.file;
      input.addEventListener('change', () => {
        if (input.files[0]) replaceImage(rule.file, input.files[0]);
        input.value = '';
      });
      picker.appendChild(input);
      const download = document.createElement('button');
      download.type = 'button';
      download.textContent = 'Download';
      download.id = 'download-' + rule.file;
      download.addEventListener('click', () => downloadImage(rule.file));
      const report = document.createElement('p');
      report.className = 'report';
      report.id = 'report-' + rule.file;
      report.setAttribute('role', 'status');
      caption.append(title, text, picker, ' ', download, report);
      panel.append(canvas, caption);
      dropTarget(panel, (files) => {
        if (files.length !== 1) return say('Drop one PNG onto ' + rule.file + '.');
        replaceImage(rule.file, files[0]);
      });
      panels.appendChild(panel);
    }
  }

  function say(message) {
    state.message = message;
    render();
  }

  // A file's bytes, or null with the reason said; its size is bounded
  // before it is read, so a huge file costs nothing.
  async function bytesOf(file) {
    if (file.size > StudioCore.kMaxInputBytes) {
      say(file.name + ': larger than ' + StudioCore.kMaxInputBytes / (1024 * 1024) + ' MB');
      return null;
    }
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      say(file.name + ': cannot be read (' + error.message + ')');
      return null;
    }
  }

  function timed(action) {
    const start = performance.now();
    action();
    studio.timings.lastEdit = performance.now() - start;
    render();
    studio.timings.lastRender = performance.now() - start;
  }

  function fieldChanged(input) {
    const name = input.dataset.name;
    if (input.dataset.side) {
      const r = S.rectOf(state, name);
      // An empty field is one being typed in: left as it is until a number comes.
      if (!r || input.value === '' || !Number.isFinite(Number(input.value))) return;
      r[input.dataset.side] = Math.trunc(Number(input.value));
      state.active = name;
      timed(() => S.setRect(state, studio.core, studio.template, name, r));
    } else if (input.dataset.kind === 'text') {
      timed(() => S.setSetting(state, studio.core, studio.template, name, input.value, undefined));
    } else {
      timed(() => S.setSetting(state, studio.core, studio.template, name, undefined, Math.trunc(Number(input.value) || 0)));
    }
  }

  async function replaceImage(file, picked) {
    const bytes = await bytesOf(picked);
    if (!bytes) return;
    timed(() => S.replaceImage(state, studio.core, studio.template, file, bytes, picked.name));
  }

  async function replaceEmoticon(id, picked) {
    const bytes = await bytesOf(picked);
    if (!bytes) return;
    S.replaceEmoticon(state, studio.core, id, bytes, picked.name);
    render();
  }

  async function openFiles(list) {
    const files = Array.from(list);
    if (files.length === 1 && /\.(dll|exe)$/i.test(files[0].name)) {
      const bytes = await bytesOf(files[0]);
      if (!bytes) return;
      return timed(() => S.openLibrary(state, studio.core, studio.template, files[0].name, bytes));
    }
    if (files.length === 1 && /\.png$/i.test(files[0].name) && !S.kImageFiles.includes(files[0].name))
      return say(files[0].name + ': drop a single PNG onto the image it replaces');
    const given = {};
    for (const f of files)
      if (!(given[f.name] = await bytesOf(f))) return;
    timed(() => S.openFolder(state, studio.core, studio.template, given));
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

  function downloadImage(file) {
    const converted = studio.core.convertPng(state.files[file], file);
    if (!converted.ok) return say(converted.findings.map((f) => f.text).join('\n'));
    download(converted.png, file, 'image/png');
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
      // The entries are only to be had while the event lasts.
      const entries = Array.from(event.dataTransfer.items || [],
                                 (item) => item.webkitGetAsEntry ? item.webkitGetAsEntry() : null);
      const files = Array.from(event.dataTransfer.files);
      if (!entries.some((entry) => entry && entry.isDirectory)) {
        if (files.length) onFiles(files);
        return;
      }
      skinFilesIn(entries).then((found) => found.length ? onFiles(found)
        : say('The folder dropped holds none of ' + StudioCore.kSkinFiles.join(', ') + '.'),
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
          if (inner.isFile && StudioCore.kSkinFiles.includes(inner.name)) found.push(await fileOf(inner));
    }
    return found;
  }

  function editRect(name, rect, record) {
    timed(() => S.setRect(state, studio.core, studio.template, name, rect, record));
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

  async function start() {
    studio.template = inlined('studio-template');
    studio.core = await StudioCore.load(inlined('studio-wasm'));
    S.openLibrary(state, studio.core, studio.template, 'brevane.dll', studio.template);
    studio.rules = studio.core.rules();
    buildFields();
    buildImagePanels();
    S.setZoom(state, fittingZoom());
    render();
    // From the start of the navigation, so the parsing of the inlined
    // module counts too.
    studio.timings.firstNote = performance.now();

    StudioEdit.attach($('note-frame'), {
      state,
      edit: editRect,
      activate: (name) => {
        state.active = name;
        renderNote();
        renderFields();
        $('note-frame').focus();
      },
      // Released, the view fits the layout again: a rectangle dragged past
      // the margin comes into view.
      hold: (held) => {
        S.holdView(state, held);
        if (!held) renderNote();
      },
    });
    $('note-frame').addEventListener('keydown', (event) => {
      const step = StudioEdit.keyStep(event);
      if (!step || !state.active) return;
      event.preventDefault();
      timed(() => S.moveRect(state, studio.core, studio.template, state.active, step[0], step[1]));
    });
    document.addEventListener('keydown', (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.target.tagName === 'INPUT') return;
      const key = event.key.toLowerCase();
      if (key === 'z' && !event.shiftKey) timed(() => S.undo(state, studio.core, studio.template));
      else if (key === 'y' || (key === 'z' && event.shiftKey)) timed(() => S.redo(state, studio.core, studio.template));
      else return;
      event.preventDefault();
    });
    $('undo').addEventListener('click', () => timed(() => S.undo(state, studio.core, studio.template)));
    $('redo').addEventListener('click', () => timed(() => S.redo(state, studio.core, studio.template)));
    $('zoom').addEventListener('input', (event) => {
      S.setZoom(state, Number(event.target.value));
      render();
    });
    $('show-layout').addEventListener('change', (event) => {
      state.showLayout = event.target.checked;
      render();
    });
    for (const id of ['open-dll', 'open-folder', 'open-emoticons'])
      $(id).addEventListener('change', (event) => {
        if (event.target.files.length) openFiles(event.target.files);
        event.target.value = '';
      });
    dropTarget($('stage'), openFiles);
    dropTarget($('emoticons'), openFiles);
    $('replace-emoticon').addEventListener('change', (event) => {
      const picked = event.target.files[0];
      event.target.value = '';
      if (picked && state.emoticons) replaceEmoticon(state.emoticons.chosen, picked);
    });
    $('download-dll').addEventListener('click', () => {
      if (state.skin && state.skin.dll) download(state.skin.dll, 'skin.dll');
    });
    $('download-ini').addEventListener('click', () => download(state.files['skin.ini'], 'skin.ini', 'text/plain'));
    $('download-emoticons').addEventListener('click', () => {
      if (state.emoticons) download(state.emoticons.bytes, state.emoticons.name);
    });
    document.body.dataset.ready = 'true';
  }

  start().catch((error) => {
    $('message').textContent = 'The studio did not start: ' + error.message;
    document.body.dataset.ready = 'failed';
  });
})();
