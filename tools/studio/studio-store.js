// studio-store.js: the work not yet downloaded, kept in the browser's
// IndexedDB and offered back on the next load, whole.
(function () {
  'use strict';

  const studio = window.studio, { state, $ } = studio, S = StudioState;
  // How long after an edit the work is kept: a drag's frames are not each written.
  const kStoreAfterMs = 400;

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
    return studio.track(storing);
  }
  // What waits to be kept, kept now.
  function flushStore() {
    if (storeTimer) storeNow();
  }
  // Resolves once the work as it now is has been kept (for tests).
  studio.kept = async () => {
    flushStore();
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
      await studio.track(S.restore(state, studio.lanes, kept, studio.changed));
      studio.render();
      storeNow();
    });
    discard.addEventListener('click', () => {
      box.hidden = true;
      studio.track(storage('readwrite', (t) => t.delete(kStore.key)));
    });
  }

  Object.assign(studio, { scheduleStore, flushStore, saved, offerStored });
})();
