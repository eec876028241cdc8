// studio-start.js: starts the page: the core's workers from the inlined
// module, the contract, the built-in skin and emoticon library, the work
// kept from a visit before; then ties the controls to the actions.
(function () {
  'use strict';

  const studio = window.studio, { state, $ } = studio, S = StudioState;

  // The DLL is named after what was opened, always as the page names the
  // skin: a library by its own name, a folder by its own.
  function dllName() {
    return /\.dll$/i.test(state.name) ? state.name : state.name + '.dll';
  }

  // The core: the workers' lanes from the inlined module, the page's own
  // instance for an edit's frame, and the contract every table comes from.
  async function startCore() {
    studio.template = studio.inlined('studio-template');
    const module = await WebAssembly.compile(studio.inlined('studio-wasm'));
    studio.lanes = StudioJobs.startLanes($('studio-worker-source').textContent, module, studio.template,
                                         studio.renderWorking);
    const core = await StudioCore.load(module);
    studio.lanes.local = StudioJobs.localLane(StudioOps.over(core, studio.template));
    studio.contract = core.contract();
    studio.rules = new Map(studio.contract.rules.map((r) => [r.id, r.text]));
    S.useContract(studio.contract);
    S.choose(state, studio.contract.emoticons.first);
    $('download-ini').textContent = 'Download ' + studio.contract.iniFile;
    $('values-file').textContent = studio.contract.iniFile;
    listRules('layout-rules', ['rect-form']);
    listRules('image-rules', ['near-key-colour', 'opaque', 'converted']);
    listRules('emoticon-rules', ['emoticon-set', 'emoticon-size', 'emoticon-corners', 'near-key-colour', 'emoticon-unique']);
  }

  // A section's rules, in the contract's words.
  function listRules(listId, ruleIds) {
    for (const id of ruleIds) {
      const item = document.createElement('li');
      item.textContent = studio.rules.get(id);
      $(listId).appendChild(item);
    }
  }

  // The built-in skin and emoticon library, as opened and saved.
  async function openBuiltIns() {
    // Opened on the page's own core: the frame worker is still starting,
    // and nothing on the page waits for it yet.
    const starting = Object.assign({}, studio.lanes, { frame: studio.lanes.local });
    const builtin = await S.openLibrary(state, starting, 'brevane.dll', studio.template, studio.changed);
    if (builtin !== 'skin') throw new Error(state.messages.map((m) => m.text).join('; '));
    S.setZoom(state, studio.fittingZoom());
    studio.buildFields();
    studio.buildImagePanels();
    studio.render();
    // From the start of the navigation, so the parsing of the inlined
    // module counts too.
    studio.timings.firstNote = performance.now();
    await S.openEmoticons(state, studio.lanes, 'smileys.dll', studio.inlined('studio-emoticons'));
    S.setNotice(state, '');
    S.markSaved(state);
    studio.render();
  }

  // The pointer and the keys on the note, and the selection's list.
  function attachNote() {
    StudioEdit.attach($('note-frame'), {
      state,
      scale: studio.scale,
      edit: (name, rect, time) => {
        if (S.setRect(state, name, rect, null)) studio.refresh(time);
      },
      release: (before, name) => {
        S.endDrag(state, before, name);
        studio.renderHistory();
        studio.scheduleStore();
      },
      activate: (name) => {
        S.select(state, name);
        studio.renderNote();
        studio.renderFields();
      },
      // Released, the view fits the layout again: a rectangle dragged past
      // the margin comes into view.
      hold: (held) => {
        S.holdView(state, held);
        if (!held) studio.renderNote();
      },
      pointer: (point) => {
        $('pointer-at').textContent = point ? studio.pointerWords(point) : '';
      },
    });
    $('note-frame').addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && state.active) {
        S.select(state, '');
        event.preventDefault();
        studio.renderNote();
        studio.renderFields();
        return;
      }
      const step = StudioEdit.keyStep(event);
      if (!step || !state.active) return;
      event.preventDefault();
      const change = step.resize ? S.resizeRect : S.moveRect;
      if (change(state, state.active, step.dx, step.dy, event.timeStamp)) studio.refresh(event.timeStamp);
    });
    $('selected-rect').addEventListener('change', (event) => {
      S.select(state, event.target.value);
      studio.renderNote();
      studio.renderFields();
    });
  }

  // The history and the view's controls. Ctrl+Z is the page's undo
  // wherever the focus is: in a field, what was typed there is an edit
  // first, and then undone with the rest.
  function attachHistoryAndView() {
    document.addEventListener('keydown', (event) => {
      if (!(event.ctrlKey || event.metaKey)) return;
      const key = event.key.toLowerCase();
      const back = key === 'z' && !event.shiftKey, forward = key === 'y' || (key === 'z' && event.shiftKey);
      if (!back && !forward) return;
      event.preventDefault();
      const field = event.target.dataset && event.target.dataset.name ? event.target : null;
      if (field) studio.fieldChanged(field);
      if (back) studio.undo();
      else studio.redo();
      studio.renderFields(true);
    });
    $('undo').addEventListener('click', studio.undo);
    $('redo').addEventListener('click', studio.redo);
    $('zoom').addEventListener('input', (event) => {
      S.setZoom(state, Number(event.target.value));
      studio.render();
    });
    $('show-layout').addEventListener('change', (event) => {
      S.showLayout(state, event.target.checked);
      studio.render();
    });
    $('show-grid').addEventListener('change', (event) => {
      S.showGrid(state, event.target.checked);
      studio.render();
    });
  }

  // What the author gives: the pickers and the drop targets.
  function attachIntake() {
    for (const button of document.querySelectorAll('button.picker[data-input]'))
      if (!button.closest('.image-panel')) studio.pickerButton(button);
    for (const id of ['open-dll', 'open-folder', 'open-emoticons'])
      $(id).addEventListener('change', (event) => {
        if (event.target.files.length) studio.openFiles(event.target.files, 'chosen');
        event.target.value = '';
      });
    studio.dropTarget($('stage'), (files, handles, name) => studio.openFiles(files, 'dropped', handles, name));
    studio.dropTarget($('emoticons'), (files) => studio.openFiles(files, 'dropped'));
    $('replace-emoticon').addEventListener('change', (event) => {
      const picked = event.target.files[0];
      event.target.value = '';
      if (picked && state.emoticons) studio.replaceEmoticon(state.chosen, picked);
    });
    $('reload-images').addEventListener('click', studio.reloadImages);
  }

  // The downloads, each saving what it gives, and the guard on leaving.
  function attachSaving() {
    $('download-dll').addEventListener('click', () => {
      if (S.downloadBlocked(state)) return;
      // The bytes checked for exactly the edit shown.
      studio.download(state.check.dll, dllName());
      studio.saved('skin');
    });
    $('download-ini').addEventListener('click', () => {
      if (state.files) studio.download(state.files[studio.contract.iniFile], studio.contract.iniFile, 'text/plain');
    });
    $('download-emoticons').addEventListener('click', () => {
      if (!state.emoticons) return;
      studio.download(state.emoticons.bytes, state.emoticons.name);
      studio.saved('emoticons');
    });
    // Leaving: what waits to be kept is kept now, as far as the browser lets it.
    window.addEventListener('pagehide', studio.flushStore);
    window.addEventListener('beforeunload', (event) => {
      if (!S.unsaved(state)) return;
      event.preventDefault();
      event.returnValue = '';
    });
  }

  async function start() {
    await startCore();
    await openBuiltIns();
    studio.watchFrames();
    attachNote();
    attachHistoryAndView();
    attachIntake();
    attachSaving();
    await studio.offerStored();
    studio.keeping = true;
    document.body.dataset.ready = 'true';
  }


  Object.assign(studio, { dllName });

  start().catch((error) => {
    $('message').textContent = 'The studio did not start: ' + error.message;
    document.body.dataset.ready = 'failed';
  });
})();
