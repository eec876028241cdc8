// studio-intake.js: what the author gives: files chosen, dropped or read
// again, bounded by the contract's read limits before they are read, and
// handed to the state's opening and replacing.
(function () {
  'use strict';

  const studio = window.studio, { state, $ } = studio, S = StudioState;

  // A button that opens its hidden file input: a label round the input
  // is skipped by Tab, a button is not.
  function pickerButton(button) {
    button.addEventListener('click', () => $(button.dataset.input).click());
  }

  // A file's bytes, or null with the reason said; its size is bounded
  // before it is read, so a huge file costs nothing and never reaches the
  // core.
  async function bytesOf(file) {
    const most = S.readLimit(file.name);
    if (file.size > most) {
      studio.say(file.name + ': ' + file.size + ' bytes, larger than ' + most + ' bytes (' + most / (1024 * 1024) +
          ' MB), the most that is read');
      return null;
    }
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      studio.say(file.name + ': cannot be read (' + error.message + ')');
      return null;
    }
  }

  // Each action the author starts is waited on from its first step, the
  // reading of the file.
  const replaceImage = (file, picked) => studio.reading((async () => {
    const bytes = await bytesOf(picked);
    if (!bytes) return;
    await S.replaceImage(state, studio.lanes, file, bytes, picked.name, studio.changed);
    studio.render();
  })());

  const replaceEmoticon = (id, picked) => studio.reading((async () => {
    const bytes = await bytesOf(picked);
    if (!bytes) return;
    await S.replaceEmoticon(state, studio.lanes, id, bytes, picked.name);
    studio.render();
  })());

  const openFiles = (...args) => studio.reading(openFilesNow(...args));

  // `how` is "dropped" or "chosen", for the words of a refusal.
  async function openFilesNow(list, how, handles = [], folderName = '') {
    const files = Array.from(list);
    if (files.length === 1 && /\.(dll|exe)$/i.test(files[0].name)) {
      const bytes = await bytesOf(files[0]);
      if (!bytes) return;
      await S.openLibrary(state, studio.lanes, files[0].name, bytes, studio.changed);
      return studio.render();
    }
    if (files.length === 1 && /\.png$/i.test(files[0].name) && !S.imageFiles().includes(files[0].name))
      return studio.say(files[0].name + (how === 'dropped' ? ': drop a single PNG onto the image it replaces'
        : ': a single PNG replaces one image: choose it with that image\'s Replace button, under Images'));
    // The names first: nothing is read of a set that is refused, nor of
    // the files passed over.
    const plan = await S.planFiles(state, studio.lanes, files.map((f) => f.name));
    if (!plan) return studio.render();
    const given = {};
    for (const f of files)
      if (plan.read.includes(f.name) && !(given[f.name] = await bytesOf(f))) return;
    const done = await S.openFolder(state, studio.lanes, given, studio.changed, folderName,
                                    how === 'reloaded' ? S.steps.reloadImages() : '', plan.notes);
    if (done) files.forEach((f, i) => {
      if (S.imageFiles().includes(f.name) && plan.read.includes(f.name)) studio.handles[f.name] = handles[i] || null;
    });
    studio.render();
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
      // Waited on from the drop, so that the page is busy until the files
      // are taken or refused.
      if (!entries.some((entry) => entry && entry.isDirectory)) {
        if (files.length)
          studio.reading(handles.then((found) => onFiles(files, found.map((h) => h && h.kind === 'file' ? h : null))));
        return;
      }
      const folder = entries.find((entry) => entry && entry.isDirectory);
      studio.reading(skinFilesIn(entries).then((found) => found.length ? onFiles(found, [], folder.name)
        : studio.say('The folder dropped holds none of ' + S.skinFiles().join(', ') + '.'),
      // Chromium reads no dropped folder for a page opened from disk.
      () => studio.say('The folder dropped cannot be read' +
                       (location.protocol === 'file:' ? ' by a page opened from disk' : '') +
                       ': drop the files in it, or choose them with "Open skin files".')));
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
  const reloadImages = () => studio.reading(reloadImagesNow());
  async function reloadImagesNow() {
    const files = [];
    for (const file of S.imageFiles()) {
      const handle = studio.handles[file];
      if (!handle) continue;
      try {
        const read = await handle.getFile();
        files.push(new File([await read.arrayBuffer()], file));
      } catch (error) {
        return studio.say(file + ': cannot be read again (' + error.message + ')');
      }
    }
    if (files.length) await openFilesNow(files, 'reloaded', files.map((f) => studio.handles[f.name]));
  }

  Object.assign(studio, { pickerButton, replaceImage, replaceEmoticon, openFiles, dropTarget, reloadImages });
})();
