// studio-ops.js: the steps of the page's work over one core, each a chain
// of the core's calls that one message to a worker (or one call on the
// page) does: a frame's note, the checks, an emoticon library.
(function (root) {
  'use strict';

  function over(core, template) {
    // skin.ini's text (the author's, or `base` with `edits` made to it by
    // the core) and the values read from it, and the note composed from
    // the folder: what a frame shows.
    function note(folder) {
      let text = folder.text;
      if (text === null || text === undefined) {
        const edited = core.editIni(folder.base, folder.edits);
        if (!edited.ok) return edited;
        text = edited.text;
      }
      const parsed = core.parseIni(text);
      const composed = core.compose(Object.assign({}, folder.images, { [core.contract().iniFile]: text }));
      return { ok: composed.ok, text, values: parsed.values, note: composed, findings: composed.findings };
    }

    // Pack and check, as skintool pack does them: the findings and the DLL.
    function check(folder) {
      const r = core.skin(Object.assign({}, folder.images, { [core.contract().iniFile]: folder.text }), template, 'brevane.dll');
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

    function replaceEmoticon(bytes, id, png, name, pngName) {
      const replaced = core.replaceEmoticon(bytes, id, png, name, pngName);
      if (!replaced.ok) return replaced;
      const list = core.emoticons(replaced.library, name);
      return list.ok ? { ok: true, library: replaced.library, emoticons: list.emoticons, findings: list.findings }
        : list;
    }

    // skintool check of a library as it is.
    const checkLibrary = (bytes, name) => core.check(bytes, name);

    const ops = { note, check, checkLibrary, emoticonLibrary, replaceEmoticon };
    // And the core's own functions, by their names.
    for (const name of Object.getOwnPropertyNames(Object.getPrototypeOf(core)))
      if (name !== 'constructor' && !ops[name] && typeof core[name] === 'function') ops[name] = core[name].bind(core);
    return ops;
  }

  root.StudioOps = { over };
})(typeof globalThis !== 'undefined' ? globalThis : this);
