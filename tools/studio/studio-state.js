// studio-state.js: what the page shows, apart from how it shows it. One
// record, changed only through these functions; each change says what it
// touched, so that the page redraws only that. The skin's bytes are the
// truth: the preview and the checks are made from them by the core.
(function (root) {
  'use strict';

  function createState() {
    return {
      library: null,      // {name, bytes}: the skin library being shown
      files: null,        // its folder: {"note.png": bytes, ..., "skin.ini": bytes}
      values: null,       // core.parseIni's values of that skin.ini
      preview: null,      // core.preview's result at scale 1
      findings: [],       // core.check's findings for the library
      zoom: 2,
      showLayout: true,
      selected: -1,       // index into findings of the line clicked, or -1
      message: '',        // what the last action could not do, for the author
    };
  }

  // Opens `bytes` as the skin to show. On any failure the skin shown stays
  // as it was and `message` says why; true when the skin was taken.
  function openSkin(state, core, name, bytes) {
    const info = core.inspect(bytes, name);
    if (!info.ok) return refuse(state, info.findings);
    if (info.kind !== 'skin')
      return refuse(state, [{ text: name + ': not a skin library' +
        (info.kind === 'emoticons' ? ' (it holds emoticons)' : '') }]);
    const preview = core.preview(bytes, name, { scale: 1 });
    if (!preview.ok) return refuse(state, preview.findings);
    const unpacked = core.unpack(bytes, name);
    const check = core.check(bytes, name);
    const ini = unpacked.ok ? core.parseIni(unpacked.files['skin.ini']) : null;
    state.library = { name, bytes };
    state.files = unpacked.ok ? unpacked.files : null;
    state.values = ini && ini.ok ? ini.values : null;
    state.preview = preview;
    state.findings = check.findings;
    state.selected = -1;
    state.message = '';
    return true;
  }

  function refuse(state, findings) {
    state.message = findings.map((f) => f.text).join('\n') || 'cannot open it';
    return false;
  }

  function setZoom(state, zoom) {
    state.zoom = Math.min(8, Math.max(1, Math.round(zoom)));
  }

  // The layout rectangle a finding is about, by its skin.ini name or its
  // record id; null when it names none.
  function rectOfFinding(state, finding) {
    if (!state.preview || !finding) return null;
    const rects = state.preview.rects;
    const byId = /DORV_DIM (\d+)/.exec(finding.text);
    if (byId) return rects.find((r) => r.id === Number(byId[1])) || null;
    const line = /^skin\.ini:(\d+)$/.exec(finding.place || '');
    if (line && state.values) {
      const value = state.values.find((v) => v.line === Number(line[1]));
      if (value) return rects.find((r) => r.name === value.name) || null;
    }
    return rects.find((r) => finding.text.includes("'" + r.name + "'")) || null;
  }

  root.StudioState = { createState, openSkin, setZoom, rectOfFinding };
})(typeof globalThis !== 'undefined' ? globalThis : this);
