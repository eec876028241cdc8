// studio-page.js: the page's shared record, `window.studio` (the state, the
// core's lanes, the contract), which the page's other scripts and the
// tests use; the work the page waits on ("Working…", idle()), the timing of
// frames, and the one way a change is drawn and kept: changed(what) and
// render(). The page itself only composes an edit's note (see
// StudioState's prepare); what the author gives is read in the frame
// worker, and the checks and the Download button follow when the check
// worker has them. Every change of the state is one of StudioState's
// functions.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const S = StudioState, R = StudioRender;
  // How long the page may be busy before it says so.
  const kSayWorkingAfterMs = 200;
  const kFrameMs = 1000 / 60;

  function inlined(id) {
    // The browser's own decoder where it has one: a loop over atob's
    // string takes tens of milliseconds for the module.
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64($(id).textContent.trim());
    const binary = atob($(id).textContent.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const studio = {
    lanes: null, state: S.createState(), template: null, images: {}, handles: {}, flows: 0, readings: 0,
    labels: [], timings: { firstNote: 0, frames: [], dropped: 0 }, keeping: false,
  };
  window.studio = studio;
  const state = studio.state;
  studio.$ = $;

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
      $('working').textContent = studio.readings ? 'Working: reading what you gave…'
        : counts.frame ? 'Working: composing…' : 'Working: checking…';
    };
    if (studio.readings) say();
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
    ++studio.readings;
    renderWorking();
    return track(promise.finally(() => --studio.readings));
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
      studio.renderNote();
      studio.renderFields();
      studio.renderHistory();
      studio.renderDownload();
      notePainted();
    } else if (what === 'check') {
      studio.renderChecks();
      studio.renderDownload();
      studio.renderFields();
      studio.renderImages();
    } else {
      render();
    }
    studio.scheduleStore();
  }

  // An edit made `state.folder`: its note and checks follow.
  function refresh(time) {
    edited(time);
    studio.renderHistory();
    studio.renderFields();
    return track(S.refresh(state, studio.lanes, changed));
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
      // Named by what it dismisses, its first words.
      const first = item.text.split('\n')[0];
      dismiss.setAttribute('aria-label', 'Dismiss: ' + (first.length > 60 ? first.slice(0, 60) + '…' : first));
      dismiss.addEventListener('click', () => {
        S.dismiss(state, item.id);
        render();
      });
      line.append(text, dismiss);
      list.appendChild(line);
    }
  }

  function render() {
    renderList($('message'), state.messages);
    $('notice').textContent = state.notice;
    studio.renderHistory();
    if (!state.skin) return;
    $('library-name').textContent = state.name;
    $('zoom').value = String(state.zoom);
    $('zoom-value').textContent = state.zoom + '×';
    $('stage').classList.toggle('large', state.zoom >= 6);
    studio.renderNote();
    studio.renderChecks();
    studio.renderDownload();
    studio.renderFields();
    studio.renderImages();
    studio.renderEmoticons();
    // A file chosen with a picker cannot be read again; one dropped from the
    // file manager can, where the browser gives its handle.
    const again = S.imageFiles().some((file) => studio.handles[file]);
    $('reload-images').disabled = !again;
    $('reload-images').title = again ? 'Reads the skin\'s images again from the files they came from'
      : 'Drop the images from the file manager onto their panels (or the note) to read them again here later; ' +
        'a file chosen with a picker cannot be read again';
    studio.scheduleStore();
  }
  studio.render = render;

  function say(message) {
    S.say(state, message);
    render();
  }

  function undo() {
    if (S.undo(state)) refresh();
    render();
  }
  function redo() {
    if (S.redo(state)) refresh();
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

  Object.assign(studio, { inlined, scale, renderWorking, track, reading, edited, watchFrames, changed, refresh,
    renderList, render, say, undo, redo, download, downloadImage });
})();
