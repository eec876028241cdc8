// studio-page.js: starts the page. Loads the core from the inlined module,
// opens the built-in skin, and ties the controls to the state and the
// drawing. `window.studio` gives tests and the console the same objects.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);

  function inlined(id) {
    const text = $(id).textContent.trim();
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const studio = { core: null, state: StudioState.createState(), template: null, timings: {}, render: null };
  window.studio = studio;

  function render() {
    const { state } = studio;
    $('message').textContent = state.message;
    if (!state.preview) return;
    $('library-name').textContent = state.library.name;
    $('zoom').value = String(state.zoom);
    $('zoom-value').textContent = state.zoom + '×';
    StudioRender.drawNote($('note'), state.preview, state.zoom);
    const highlight = StudioState.rectOfFinding(state, state.findings[state.selected]);
    StudioRender.drawLayout($('overlay'), state.preview, state.zoom, state.showLayout, highlight);
    StudioRender.drawChecks($('checks'), $('check-summary'), state.findings, state.selected, (index) => {
      state.selected = index === state.selected ? -1 : index;
      render();
    });
  }

  studio.render = render;

  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    StudioState.openSkin(studio.state, studio.core, file.name, bytes);
    render();
  }

  async function start() {
    studio.template = inlined('studio-template');
    studio.core = await StudioCore.load(inlined('studio-wasm'));
    StudioState.openSkin(studio.state, studio.core, 'brevane.dll', studio.template);
    render();
    // From the start of the navigation, so the parsing of the inlined
    // module counts too.
    studio.timings.firstNote = performance.now();

    $('zoom').addEventListener('input', (event) => {
      StudioState.setZoom(studio.state, Number(event.target.value));
      render();
    });
    $('show-layout').addEventListener('change', (event) => {
      studio.state.showLayout = event.target.checked;
      render();
    });
    $('open-dll').addEventListener('change', (event) => {
      if (event.target.files[0]) openFile(event.target.files[0]);
      event.target.value = '';
    });
    document.body.dataset.ready = 'true';
  }

  start().catch((error) => {
    $('message').textContent = 'The studio did not start: ' + error.message;
    document.body.dataset.ready = 'failed';
  });
})();
