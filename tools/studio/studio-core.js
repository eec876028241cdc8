// studio-core.js: the skin tools' own C++ (studio_core.wasm) as plain
// JavaScript functions, for the page, a Web Worker and Node alike: it
// touches no DOM.
//
//   const core = await StudioCore.load(wasmBytes);   // bytes of studio_core.wasm
//
// Every function takes bytes (Uint8Array) and returns a plain object
// { ok, ..., findings, unshown }. `findings` are the core's records, the
// first hundred (contract().limits.findingsShown), and `unshown` counts the
// rest; each is
//   { file, line, subject, box, pixel, rule, message, suggestion, text }
// (types in studio-core.d.ts): nothing here or in the page reads a
// finding's text back. Byte results are copies owned by the caller. A
// failed call leaves nothing behind: the next call starts clean.
//
//   core.contract()                    the skin contract: images, values, cells, fixed sizes, key
//                                      colour, emoticons, read limits and every rule's text
//   core.inspect(bytes, name)          { kind: "skin"|"emoticons"|"unknown", pe, resources }
//   core.check(bytes, name)            { kind, notes }: skintool check
//   core.preview(bytes, name, {scale, overlay})
//                                      { width, height, originX, originY, scale, rgba,
//                                        rects: [{name, id, left, top, right, bottom}], warnings }
//                                      skintool preview: rgba top-down, alpha 0 where the key
//                                      colour lets the desk through; rects in note pixels, the
//                                      note image's top-left at (originX, originY) of the canvas
//                                      before scaling
//   core.convertPng(bytes, file)       { converted, conversion, png }: file one of the contract's
//                                      images ("note.png", ...); pack's conversion
//   core.decodePng(bytes, name)        { width, height, rgba }: any PNG the decoder reads, as it is
//   core.parseIni(text)                { values: [{name, id, kind, line, numbers, text, given}] }
//   core.formatIni(values)             { text }: skin.ini as unpack writes it
//   core.editIni(text, edits)          { text: bytes }: skin.ini with each edited value rewritten
//                                      where it is written and every other byte kept; an edit is {name,
//                                      written} (the value's text as the author wrote it), {name,
//                                      numbers} or {name, credit} (written as formatIni writes them)
//   core.pack(files, template, name)   { kind, dll, conversions, resources, notes, error }:
//                                      skintool pack of a skin folder or an emoticon folder;
//                                      files {"note.png": bytes, ..., "skin.ini": bytes|string};
//                                      dll only when every check passed
//   core.skin(files, template, name)   the skin being edited, from its folder: the note composed
//                                      from the files as they are, whatever they fail ({composed,
//                                      width, height, originX, originY, rgba, rects, warnings}, as
//                                      preview), and pack's outcome: {dll, conversions, notes,
//                                      error, findings}, dll only when every check passed
//   core.compose(files)                the note alone, as skin() composes it: {composed,
//                                      composeError, width, height, originX, originY, rgba, rects,
//                                      warnings}; what a frame of an edit needs
//   core.unpack(bytes, name)           { kind, files: {"note.png": bytes, ..., "skin.ini": bytes} }
//   core.emoticons(bytes, name)        { emoticons: [{id, width, height, rgba}] }
//   core.replaceEmoticon(bytes, id, png, name, pngName)
//                                      { library }: the library with emoticon id replaced by
//                                      png, held to the rules pack holds an emoticon folder to
//
// Inputs go to the module as blocks of its memory, (pointer, length); an
// input past its read limit goes as its length alone, and the core refuses
// it by that. The module imports only what its C library needs to print.
(function (root) {
  'use strict';

  class ModuleExit extends Error {}

  // The little the C library asks of WASI: writes to stdout and stderr
  // (kept for a message of the C library's own), and no files.
  function wasiImports(state) {
    const badf = 8;
    return {
      fd_write(fd, iovs, count, out) {
        if (fd !== 1 && fd !== 2) return badf;
        const view = new DataView(state.memory.buffer);
        let total = 0;
        for (let i = 0; i < count; ++i) {
          const at = view.getUint32(iovs + 8 * i, true), length = view.getUint32(iovs + 8 * i + 4, true);
          state.output.push(new TextDecoder().decode(new Uint8Array(state.memory.buffer, at, length)));
          total += length;
        }
        view.setUint32(out, total, true);
        return 0;
      },
      fd_close() { return badf; },
      fd_seek() { return badf; },
      fd_fdstat_get() { return badf; },
      proc_exit(code) { throw new ModuleExit('the module stopped (exit ' + code + ')'); },
    };
  }

  // A fault of the call itself, as the core's own findings are: `rule` a
  // rule of contract().rules.
  function failure(rule, message, file = '') {
    const text = file ? file + ': ' + message : message;
    return { ok: false, unshown: 0, findings: [{ file, line: 0, subject: null, box: null, pixel: null,
      rule, message, suggestion: null, text }] };
  }

  function toBytes(data) {
    return typeof data === 'string' ? new TextEncoder().encode(data) : data;
  }

  // A file name for messages, with no folder in it.
  function baseName(name, fallback) {
    const base = String(name || '').split(/[\\/]/).pop();
    return base && base !== '.' && base !== '..' ? base : fallback;
  }

  // skin.ini's values in the layout studio_format_ini and studio_edit_ini
  // read, each keyed by its name: per value the name, a word (its line, or
  // an edit's form), four numbers and a text, each text led by its length.
  function encodeValues(records) {
    const encoder = new TextEncoder();
    const parts = records.map((r) => {
      const name = encoder.encode(String(r.name)), text = encoder.encode(r.text);
      const part = new Uint8Array(28 + name.length + text.length), view = new DataView(part.buffer);
      view.setUint32(0, name.length, true);
      part.set(name, 4);
      let at = 4 + name.length;
      view.setUint32(at, r.word >>> 0, true);
      for (let k = 0; k < 4; ++k) view.setInt32(at + 4 + 4 * k, (r.numbers && r.numbers[k]) | 0, true);
      view.setUint32(at + 20, text.length, true);
      part.set(text, at + 24);
      return part;
    });
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    parts.reduce((at, p) => (out.set(p, at), at + p.length), 0);
    return out;
  }

  // Values read by parseIni, for studio_format_ini; null when one is not a
  // named record.
  function encodeIniValues(values) {
    if (!values.every((v) => v && typeof v.name === 'string')) return null;
    return encodeValues(values.map((v) => ({ name: v.name, word: v.line | 0, numbers: v.numbers,
      text: v.text || '' })));
  }

  // Edits for studio_edit_ini, each {name, written|numbers|credit}; null
  // when one has no form.
  const kEditForms = ['written', 'numbers', 'credit'];
  function encodeIniEdits(edits) {
    const records = [];
    for (const e of edits) {
      const form = e ? kEditForms.findIndex((f) => e[f] !== undefined) : -1;
      if (form < 0) return null;
      const numbers = form === 1 ? e.numbers : null;
      records.push({ name: e.name, word: form, numbers, text: form === 1 ? '' : String(e[kEditForms[form]]) });
    }
    return encodeValues(records);
  }

  // One input of a call: its bytes, or, past `limit`, its length alone.
  function input(bytes, limit) {
    return { bytes, limit };
  }
  // A folder: its files by name, each an input; the table of them is an
  // input of its own, filled in once the files have their blocks.
  function folderInput(files, contract) {
    const { limits, iniFile } = contract;
    const entries = Object.entries(files).filter(([, data]) => data !== undefined && data !== null)
      .map(([name, data]) => ({ name: input(new TextEncoder().encode(name), Infinity),
        data: input(toBytes(data), name === iniFile ? limits.skinIni : limits.imageFile) }));
    return { folder: entries };
  }

  class Studio {
    constructor(module) {
      this.module = module;
      this.instance = null;
      this.contractCache = null;
    }

    // A fresh instance after a trap, whose memory can no longer be trusted.
    start() {
      const state = { memory: null, output: [] };
      const instance = new WebAssembly.Instance(this.module, { wasi_snapshot_preview1: wasiImports(state) });
      state.memory = instance.exports.memory;
      instance.exports._initialize();
      this.instance = instance;
      this.state = state;
    }

    // Copies one input into a block of the module's memory: [pointer,
    // length]. Null when the module has no memory for it.
    place(exports, blocks, item) {
      const data = item.bytes;
      if (!(data instanceof Uint8Array)) return null;
      const over = data.length > item.limit;
      const block = exports.studio_alloc(over ? 1 : data.length);
      if (!block) return null;
      blocks.push(block);
      if (!over) new Uint8Array(exports.memory.buffer).set(data, block);
      return [block, data.length];
    }

    // Runs one export. `args` are numbers, strings (passed as blocks) and
    // inputs (see input, folderInput).
    call(exportName, args) {
      for (const arg of args) {
        if (arg && arg.bytes !== undefined && !(arg.bytes instanceof Uint8Array))
          return failure('file-read', 'no bytes given');
        if (arg && arg.folder) for (const e of arg.folder)
          if (!(e.data.bytes instanceof Uint8Array)) return failure('file-read', 'no bytes given');
      }
      if (!this.instance) this.start();
      const exports = this.instance.exports;
      const blocks = [];
      const outOfMemory = () => failure('memory', 'out of memory: the inputs are more than the studio\'s memory holds');
      try {
        const numbers = [];
        for (const arg of args) {
          if (typeof arg === 'number') {
            numbers.push(arg >>> 0);
            continue;
          }
          if (typeof arg === 'string') {
            const placed = this.place(exports, blocks, input(new TextEncoder().encode(arg), Infinity));
            if (!placed) return outOfMemory();
            numbers.push(...placed);
            continue;
          }
          if (arg.folder) {
            const table = new Uint8Array(16 * arg.folder.length), view = new DataView(table.buffer);
            for (let i = 0; i < arg.folder.length; ++i) {
              const name = this.place(exports, blocks, arg.folder[i].name);
              const data = name && this.place(exports, blocks, arg.folder[i].data);
              if (!data) return outOfMemory();
              [name[0], name[1], data[0], data[1]].forEach((n, k) => view.setUint32(16 * i + 4 * k, n, true));
            }
            const placed = this.place(exports, blocks, input(table, Infinity));
            if (!placed) return outOfMemory();
            numbers.push(placed[0], arg.folder.length);
            continue;
          }
          const placed = this.place(exports, blocks, arg);
          if (!placed) return outOfMemory();
          numbers.push(...placed);
        }
        exports[exportName](...numbers);
        const memory = () => new Uint8Array(exports.memory.buffer);
        const jsonAt = exports.studio_result_json(), jsonSize = exports.studio_result_json_size();
        const result = JSON.parse(new TextDecoder().decode(memory().slice(jsonAt, jsonAt + jsonSize)));
        result.blobs = [];
        for (let i = 0, n = exports.studio_result_blob_count(); i < n; ++i) {
          const at = exports.studio_result_blob(i);
          result.blobs.push(memory().slice(at, at + exports.studio_result_blob_size(i)));
        }
        return result;
      } catch (error) {
        // A trap leaves the instance unusable; the next call starts a fresh
        // one. The module traps by design only where its memory ran out
        // (its operator new), whatever part of the work asked for it.
        this.instance = null;
        return failure('memory', 'internal error: ' + (error && error.message ? error.message : String(error)));
      } finally {
        // The call took its blocks; clearing lets go of any it did not.
        if (this.instance) exports.studio_result_clear();
      }
    }

    limits() {
      return this.contract().limits;
    }

    library(exportName, bytes, name, fallback, extra = []) {
      return this.call(exportName, [input(bytes, this.limits().libraryFile), baseName(name, fallback), ...extra]);
    }

    contract() {
      if (!this.contractCache) {
        const r = this.call('studio_contract', []);
        if (!r.ok) return clean(r);
        this.contractCache = clean(r);
      }
      return this.contractCache;
    }

    inspect(bytes, name) {
      return clean(this.library('studio_inspect', bytes, name, 'library.dll'));
    }

    check(bytes, name) {
      return clean(this.library('studio_check', bytes, name, 'library.dll'));
    }

    preview(bytes, name, options = {}) {
      const r = this.library('studio_preview', bytes, name, 'library.dll',
        [options.scale || 1, options.overlay ? 1 : 0]);
      if (r.ok) r.rgba = r.blobs[r.rgba];
      return clean(r);
    }

    convertPng(bytes, file) {
      const index = this.contract().images.findIndex((image) => image.file === file);
      if (index < 0) return failure('folder-kind', String(file) + ': not one of the skin\'s images');
      const r = this.call('studio_convert_png', [input(bytes, this.limits().imageFile), index]);
      if (r.ok) r.png = r.blobs[r.png];
      return clean(r);
    }

    decodePng(bytes, name) {
      const r = this.call('studio_decode_png', [input(bytes, this.limits().imageFile), baseName(name, 'image.png')]);
      if (r.ok) r.rgba = r.blobs[r.rgba];
      return clean(r);
    }

    parseIni(text) {
      return clean(this.call('studio_parse_ini', [input(toBytes(text), this.limits().skinIni)]));
    }

    formatIni(values) {
      const encoded = Array.isArray(values) ? encodeIniValues(values) : null;
      if (!encoded) return failure('ini-value', 'the skin.ini values are malformed');
      const r = this.call('studio_format_ini', [input(encoded, Infinity)]);
      if (r.ok) r.text = new TextDecoder().decode(r.blobs[r.text]);
      return clean(r);
    }

    editIni(text, edits) {
      const encoded = Array.isArray(edits) ? encodeIniEdits(edits) : null;
      if (!encoded) return failure('ini-value', 'the skin.ini edits are malformed');
      const r = this.call('studio_edit_ini', [input(toBytes(text), this.limits().skinIni), input(encoded, Infinity)]);
      if (r.ok) r.text = r.blobs[r.text];
      return clean(r);
    }

    pack(files, template, name) {
      const r = this.call('studio_pack', [folderInput(files, this.contract()),
        input(template, this.limits().libraryFile), baseName(name, 'template.dll')]);
      if ('dll' in r) r.dll = r.dll >= 0 ? r.blobs[r.dll] : undefined;
      return clean(r);
    }

    compose(files) {
      const r = this.call('studio_compose', [folderInput(files, this.contract())]);
      if ('rgba' in r) r.rgba = r.rgba >= 0 ? r.blobs[r.rgba] : null;
      return clean(r);
    }

    skin(files, template, name) {
      const r = this.call('studio_skin', [folderInput(files, this.contract()),
        input(template, this.limits().libraryFile), baseName(name, 'brevane.dll')]);
      if (!('rgba' in r)) return clean(r); // refused before anything was made
      r.rgba = r.rgba >= 0 ? r.blobs[r.rgba] : null;
      r.dll = r.dll >= 0 ? r.blobs[r.dll] : null;
      return clean(r);
    }

    unpack(bytes, name) {
      const r = this.library('studio_unpack', bytes, name, 'skin.dll');
      if (r.ok) {
        const files = {};
        for (const f of r.files) files[f.name] = r.blobs[f.bytes];
        r.files = files;
      } else {
        delete r.files;
      }
      return clean(r);
    }

    emoticons(bytes, name) {
      const r = this.library('studio_emoticons', bytes, name, 'smileys.dll');
      if (r.ok) for (const e of r.emoticons) e.rgba = r.blobs[e.rgba];
      return clean(r);
    }

    replaceEmoticon(bytes, id, png, name, pngName) {
      const r = this.call('studio_replace_emoticon', [input(bytes, this.limits().libraryFile),
        baseName(name, 'smileys.dll'), id, input(png, this.limits().imageFile), baseName(pngName, 'emoticon.png')]);
      r.library = r.ok ? r.blobs[r.library] : undefined;
      return clean(r);
    }
  }

  // The result as the API documents it, without the transport's fields.
  function clean(result) {
    delete result.blobs;
    return result;
  }

  // `wasm` the module's bytes, or the module compiled already (a worker
  // gets it so from the page).
  async function load(wasm) {
    const module = wasm instanceof WebAssembly.Module ? wasm : await WebAssembly.compile(wasm);
    const studio = new Studio(module);
    studio.start();
    return studio;
  }

  const api = { load, fault: failure };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.StudioCore = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
