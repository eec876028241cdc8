// studio-worker.js: the core in a Web Worker, after studio-core.js in the
// same script. The page sends {init: module, template} once, then
// {id, op, args}; each op answers {id, result}, its byte fields moved, not
// copied, to the page. The ops are the core's own functions, and a few that
// chain them the way the page needs them, so that one message does one
// step of the page's work.
(function () {
  'use strict';

  let core = null, template = null;

  // skin.ini's text and values, each made from the other where missing,
  // and the note composed from the folder: what a frame shows.
  function note(folder) {
    let text = folder.text;
    if (text === null || text === undefined) {
      const formatted = core.formatIni(folder.values);
      if (!formatted.ok) return formatted;
      text = formatted.text;
    }
    const parsed = core.parseIni(text);
    const composed = core.compose(Object.assign({}, folder.images, { 'skin.ini': text }));
    return { ok: composed.ok, text, values: parsed.values, note: composed, findings: composed.findings };
  }

  // Pack and check, as skintool pack does them: the findings and the DLL.
  function check(folder) {
    const r = core.skin(Object.assign({}, folder.images, { 'skin.ini': folder.text }), template, 'brevane.dll');
    delete r.rgba; // the note is the frame's
    return r;
  }

  // An emoticon library's pictures and the check's findings.
  function emoticonLibrary(bytes, name) {
    const list = core.emoticons(bytes, name);
    if (!list.ok) return list;
    const checked = core.check(bytes, name);
    return { ok: true, emoticons: list.emoticons, findings: list.findings.concat(checked.findings) };
  }

  function replaceEmoticon(bytes, id, png, name) {
    const replaced = core.replaceEmoticon(bytes, id, png, name);
    if (!replaced.ok) return replaced;
    const list = core.emoticons(replaced.library, name);
    return list.ok ? { ok: true, library: replaced.library, emoticons: list.emoticons, findings: list.findings }
      : list;
  }

  // What the page reads once at its start: the rules and the limits.
  function facts() {
    return { ok: true, rules: core.rules(), maxInputBytes: StudioCore.kMaxInputBytes, skinFiles: StudioCore.kSkinFiles,
             findings: [] };
  }

  const ops = { note, check, emoticonLibrary, replaceEmoticon, facts };

  // The buffers of every byte array in a result, to move them.
  function buffers(value, found) {
    if (value instanceof Uint8Array) {
      if (!found.includes(value.buffer)) found.push(value.buffer);
    } else if (value && typeof value === 'object') {
      for (const key of Object.keys(value)) buffers(value[key], found);
    }
    return found;
  }

  self.onmessage = async (event) => {
    const message = event.data;
    if (message.init) {
      core = await StudioCore.load(message.init);
      template = message.template;
      self.postMessage({ ready: true });
      return;
    }
    let result;
    try {
      const op = ops[message.op] || (typeof core[message.op] === 'function' && core[message.op].bind(core));
      result = op ? op(...message.args) : { ok: false, findings: [{ text: 'no such operation: ' + message.op }] };
    } catch (error) {
      result = { ok: false, findings: [{ text: 'internal error: ' + error.message, place: '', message: error.message }] };
    }
    self.postMessage({ id: message.id, result }, buffers(result, []));
  };
})();
