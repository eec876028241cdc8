// studio-note-view.js: the skin's views: the note and its layout, the
// selection and the rule of the rectangle selected, the history, the
// checks, the Download button and the image panels.
(function () {
  'use strict';

  const studio = window.studio, { state, $ } = studio, S = StudioState, R = StudioRender;

  // A finding's subject as skin.ini and the folder name it: a value by its
  // skin.ini name, an image by its file. A line of skin.ini's own is named
  // by the value on it.
  function nameOfFinding(finding) {
    const subject = finding.subject;
    if (!subject) {
      const v = S.valueOfFinding(state, finding);
      return v ? v.name : '';
    }
    const { values, images } = studio.contract;
    const value = values.find((v) => v.type === subject.type && v.id === subject.id);
    if (value) return value.name;
    const image = subject.kind === 'image' ? images.find((i) => i.id === subject.id) : null;
    return image ? image.file : '';
  }

  function place() {
    return S.placeOfFinding(state, state.findings[state.selected]);
  }

  // The note and its layout alone: what a drag changes.
  function renderNote() {
    const { skin } = state;
    if (!skin) return;
    R.drawNote($('note'), skin, state.view, studio.scale());
    const marked = place();
    const onNote = marked && (!marked.image || marked.image === studio.contract.images[0].file) ? marked : null;
    studio.labels = R.drawLayout($('overlay'), skin, state.view, studio.scale(), state.showLayout, state.active,
                                 !S.isFixed(state.active), onNote, state.showGrid, S.cells());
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

  function renderHistory() {
    const back = state.undo[state.undo.length - 1], forward = state.redo[state.redo.length - 1];
    $('undo').disabled = !back;
    $('redo').disabled = !forward;
    $('undo').setAttribute('aria-label', back ? 'Undo ' + back.label : 'Undo');
    $('redo').setAttribute('aria-label', forward ? 'Redo ' + forward.label : 'Redo');
    $('history').textContent = back ? 'Undo: ' + back.label : '';
  }

  function renderChecks() {
    renderLibraryCheck();
    R.drawChecks($('checks'), $('check-summary'), state.findings, state.selected, nameOfFinding, (index) => {
      S.mark(state, index);
      studio.render();
    }, {
      unshown: (state.check && state.check.unshown) || 0,
      ruleOf: (finding) => studio.rules.get(finding.rule) || '',
      mendText: (finding) => {
        const suggested = S.suggestionOf(state, finding);
        return suggested ? studio.mendText(suggested) : '';
      },
      mend: (finding) => studio.mend(S.suggestionOf(state, finding)),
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

  // The library opened, as skintool check finds it, apart from the skin it
  // holds: what the download, rebuilt on the studio's template, mends.
  function renderLibraryCheck() {
    const library = state.folder && state.folder.library;
    const count = library ? library.findings.length + library.unshown : 0;
    $('library-check').hidden = !count;
    if (!count) return;
    $('library-summary').textContent = library.name + ' as opened: ' + count + (count === 1 ? ' problem' : ' problems') +
      ', as skintool check finds them';
    const list = $('library-findings');
    list.textContent = '';
    for (const finding of library.findings) {
      const item = document.createElement('li');
      // A finding about the library as a whole is said of it, as skintool says it.
      const line = (finding.file ? '' : library.name + ': ') + finding.text;
      item.textContent = line + (studio.rules.get(finding.rule) ? ' (' + studio.rules.get(finding.rule) + ')' : '');
      list.appendChild(item);
    }
    $('library-rebuilt').textContent = 'Download DLL does not give ' + library.name + ' back: it packs the skin it holds ' +
      '(its images and ' + studio.contract.iniFile + ') into the studio\'s own template, with the template\'s code, ' +
      'imports and layout, which mends these. The checks below are of that library.';
  }

  // The note pixel under the pointer and its colour, as the note shows
  // it, with the contract's words for the key colour and a colour
  // near it, which the eye cannot tell apart.
  function pointerWords(point) {
    const x = Math.floor(point.x), y = Math.floor(point.y), { skin } = state;
    let words = 'x ' + x + ', y ' + y;
    const ix = x + skin.originX, iy = y + skin.originY;
    if (x < 0 || y < 0 || x >= studio.contract.note.width || y >= studio.contract.note.height || !skin.rgba ||
        ix >= skin.width || iy >= skin.height)
      return words;
    const at = (iy * skin.width + ix) * 4, rgb = [0, 1, 2].map((k) => skin.rgba[at + k]);
    if (skin.rgba[at + 3] === 0) return words + ': key colour (shows through)';
    words += ': #' + rgb.map((c) => c.toString(16).padStart(2, '0')).join('');
    const key = studio.contract.keyColour;
    if (rgb.every((c, k) => c === key[k])) return words + ', key colour';
    if (rgb.every((c, k) => Math.abs(c - key[k]) < studio.contract.nearKeyDistance)) return words + ', near the key colour';
    return words;
  }

  function renderDownload() {
    const why = S.downloadBlocked(state);
    $('download-dll').disabled = why !== '';
    $('download-why').textContent = why;
  }

  function renderImages() {
    const marked = place();
    for (const file of S.imageFiles()) {
      studio.renderList($('report-' + file), state.reports.filter((r) => r.target === file));
      const bytes = state.folder && state.folder.images[file];
      if (!bytes) continue;
      const decoded = studio.images[file];
      if (!decoded || decoded.bytes !== bytes) {
        const entry = studio.images[file] = { bytes, image: null };
        studio.track(studio.lanes.frame.run('decodePng', [bytes, file]).then((r) => {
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

  function buildImagePanels() {
    const panels = $('image-panels');
    for (const rule of studio.contract.images) {
      const panel = document.createElement('figure');
      panel.className = 'image-panel';
      panel.dataset.file = rule.file;
      const canvas = document.createElement('canvas');
      canvas.id = 'image-' + rule.file;
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', rule.file + ', ' + rule.label);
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
        if (input.files[0]) studio.replaceImage(rule.file, input.files[0]);
        input.value = '';
      });
      const picker = document.createElement('button');
      picker.type = 'button';
      picker.className = 'picker';
      picker.dataset.input = input.id;
      picker.textContent = 'Replace';
      picker.setAttribute('aria-label', 'Replace ' + rule.file);
      studio.pickerButton(picker);
      const download = document.createElement('button');
      download.type = 'button';
      download.textContent = 'Download';
      download.setAttribute('aria-label', 'Download ' + rule.file);
      download.id = 'download-' + rule.file;
      download.addEventListener('click', () => studio.downloadImage(rule.file));
      const report = document.createElement('ul');
      report.className = 'report';
      report.id = 'report-' + rule.file;
      report.setAttribute('role', 'status');
      caption.append(title, text, picker, input, ' ', download, report);
      panel.append(canvas, caption);
      studio.dropTarget(panel, (files, handles) => {
        if (files.length !== 1) return studio.say('Drop one PNG onto ' + rule.file + '.');
        if (handles[0]) studio.handles[rule.file] = handles[0];
        studio.replaceImage(rule.file, files[0]);
      });
      panels.appendChild(panel);
    }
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

  Object.assign(studio, { pointerWords, renderNote, renderHistory, renderChecks, renderDownload, renderImages,
    buildImagePanels,
    fittingZoom });
})();
