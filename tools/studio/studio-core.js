// studio-core.js: the skin tools' own C++ (studio_core.wasm) as plain
// JavaScript functions, for the page and for Node.
//
//   const core = await StudioCore.load(wasmBytes);   // bytes of studio_core.wasm
//
// Every function takes bytes (Uint8Array) and returns a plain object
// { ok, ..., findings }. `findings` lists the problems, each
// { text, place, message }: `text` the line as skintool prints it, `place`
// the file or skin.ini line it names ("note.png", "skin.ini:14",
// "brevane.dll"; "" when none), `message` the rest. Byte results are copies
// owned by the caller. A failed call leaves nothing behind: the next call
// starts clean.
//
//   core.inspect(bytes, name)          { kind: "skin"|"emoticons"|"unknown", pe, resources }
//   core.check(bytes, name)            { kind, notes }: skintool check
//   core.preview(bytes, name, {scale, overlay})
//                                      { width, height, originX, originY, scale, rgba,
//                                        rects: [{name, id, left, top, right, bottom}], warnings }
//                                      skintool preview: rgba top-down, alpha 0 where the key
//                                      colour lets the desk through; rects in note pixels, the
//                                      note image's top-left at (originX, originY) of the canvas
//                                      before scaling
//   core.convertPng(bytes, file)       { converted, conversion, png }: file is "note.png",
//                                      "icons.png", "glyphs.png" or "buttons.png"; pack's
//                                      conversion ("icons.png: converted from ...")
//   core.decodePng(bytes, name)        { width, height, rgba }: any PNG the decoder reads, as it is
//   core.parseIni(text)                { values: [{name, id, kind, line, numbers, text}] }
//   core.formatIni(values)             { text }: skin.ini as unpack writes it
//   core.pack(files, template, name)   { dll, conversions, resources, error }: skintool pack;
//                                      files {"note.png": bytes, ..., "skin.ini": bytes|string};
//                                      dll only when every check passed
//   core.skin(files, template, name)   the skin being edited, from its folder: the note composed
//                                      from the files as they are, whatever they fail ({composed,
//                                      width, height, originX, originY, rgba, rects, warnings}, as
//                                      preview), and pack's outcome: {dll, conversions, error,
//                                      findings}, dll only when every check passed
//   core.compose(files)                the note alone, as skin() composes it: {composed,
//                                      composeError, width, height, originX, originY, rgba, rects,
//                                      warnings}; what a frame of an edit needs
//   core.rules()                       { images: [{file, id, rule}], values: [{name, id, rule}] }:
//                                      what skin.ini's comments say each part must meet
//   core.unpack(bytes, name)           { files: {"note.png": bytes, ..., "skin.ini": bytes} }
//   core.emoticons(bytes, name)        { emoticons: [{id, width, height, rgba}] }
//   core.replaceEmoticon(bytes, id, png, name)
//                                      { library }: the library with emoticon id replaced by
//                                      an 18 x 18 PNG, only when skintool check passes it
//
// The module sees its inputs as files of an in-memory file system served
// by the WASI shim below; it imports nothing else.
(function (root) {
  'use strict';

  // Inputs larger than this are refused before they reach the module,
  // whose memory is bounded too.
  const kMaxInputBytes = 32 * 1024 * 1024;
  const kSkinFiles = ['note.png', 'icons.png', 'glyphs.png', 'buttons.png', 'skin.ini'];
  const kImageFiles = kSkinFiles.slice(0, 4);

  const errno = { success: 0, badf: 8, exist: 20, inval: 28, isdir: 31, noent: 44, nosys: 52, notdir: 54 };
  const filetype = { chardev: 2, directory: 3, regular: 4 };
  const oflags = { creat: 1, directory: 2, excl: 4, trunc: 8 };
  const kRootFd = 3;

  class ModuleExit extends Error {}

  // Files by absolute path; what the module writes lands here too.
  class MemoryFiles {
    constructor() {
      this.files = new Map(); // path -> {data: Uint8Array, size}
      this.directories = new Set(['/']);
      this.open = new Map(); // fd -> {path, entry|null, position}
      this.nextFd = kRootFd + 1;
      this.output = [];
    }
    put(path, bytes) {
      this.files.set(path, { data: bytes.slice(), size: bytes.length });
    }
    get(path) {
      const entry = this.files.get(path);
      return entry ? entry.data.slice(0, entry.size) : null;
    }
  }

  function join(base, relative) {
    const parts = [];
    for (const part of (base + '/' + relative).split('/')) {
      if (part === '' || part === '.') continue;
      if (part === '..') parts.pop();
      else parts.push(part);
    }
    return '/' + parts.join('/');
  }

  function wasiImports(state) {
    const view = () => new DataView(state.memory.buffer);
    const bytes = () => new Uint8Array(state.memory.buffer);
    const text = (pointer, length) => new TextDecoder().decode(bytes().subarray(pointer, pointer + length));
    const fs = () => state.fs;
    const pathOf = (fd, pointer, length) => {
      const dir = fd === kRootFd ? '/' : fs().open.get(fd) && fs().open.get(fd).path;
      return dir === undefined || dir === null ? null : join(dir, text(pointer, length));
    };
    const iovecs = (pointer, count) => {
      const v = view(), list = [];
      for (let i = 0; i < count; ++i)
        list.push([v.getUint32(pointer + 8 * i, true), v.getUint32(pointer + 8 * i + 4, true)]);
      return list;
    };
    return {
      fd_prestat_get(fd, out) {
        if (fd !== kRootFd) return errno.badf;
        view().setUint8(out, 0);
        view().setUint32(out + 4, 1, true);
        return errno.success;
      },
      fd_prestat_dir_name(fd, pointer, length) {
        if (fd !== kRootFd || length < 1) return errno.badf;
        bytes()[pointer] = 0x2f; // "/"
        return errno.success;
      },
      fd_fdstat_get(fd, out) {
        const v = view();
        const isFile = fs().open.has(fd) && fs().open.get(fd).entry;
        if (fd > 2 && fd !== kRootFd && !fs().open.has(fd)) return errno.badf;
        v.setUint8(out, fd <= 2 ? filetype.chardev : isFile ? filetype.regular : filetype.directory);
        v.setUint16(out + 2, 0, true);
        v.setBigUint64(out + 8, 0xffffffffffffffffn, true);
        v.setBigUint64(out + 16, 0xffffffffffffffffn, true);
        return errno.success;
      },
      fd_fdstat_set_flags() { return errno.success; },
      path_open(fd, dirflags, pointer, length, openFlags, rightsBase, rightsInheriting, fdflags, out) {
        const path = pathOf(fd, pointer, length);
        if (path === null) return errno.badf;
        const files = fs();
        let entry = files.files.get(path) || null;
        if (files.directories.has(path)) {
          if (openFlags & (oflags.creat | oflags.trunc)) return errno.isdir;
        } else {
          if (openFlags & oflags.directory) return entry ? errno.notdir : errno.noent;
          if (entry && (openFlags & oflags.excl)) return errno.exist;
          if (!entry) {
            if (!(openFlags & oflags.creat)) return errno.noent;
            if (!files.directories.has(join(path, '..'))) return errno.noent;
            entry = { data: new Uint8Array(0), size: 0 };
            files.files.set(path, entry);
          }
          if (openFlags & oflags.trunc) entry.size = 0;
        }
        const handle = files.nextFd++;
        files.open.set(handle, { path, entry, position: 0 });
        view().setUint32(out, handle, true);
        return errno.success;
      },
      fd_close(fd) {
        return fs().open.delete(fd) ? errno.success : errno.badf;
      },
      fd_read(fd, iovs, count, out) {
        const handle = fs().open.get(fd);
        if (!handle || !handle.entry) return errno.badf;
        let total = 0;
        for (const [pointer, length] of iovecs(iovs, count)) {
          const n = Math.max(0, Math.min(length, handle.entry.size - handle.position));
          bytes().set(handle.entry.data.subarray(handle.position, handle.position + n), pointer);
          handle.position += n;
          total += n;
          if (n < length) break;
        }
        view().setUint32(out, total, true);
        return errno.success;
      },
      fd_write(fd, iovs, count, out) {
        let total = 0;
        const handle = fs().open.get(fd);
        if (fd > 2 && (!handle || !handle.entry)) return errno.badf;
        for (const [pointer, length] of iovecs(iovs, count)) {
          const chunk = bytes().slice(pointer, pointer + length);
          if (fd <= 2) {
            fs().output.push(new TextDecoder().decode(chunk));
          } else {
            const entry = handle.entry, end = handle.position + length;
            if (end > entry.data.length) {
              const grown = new Uint8Array(Math.max(end, entry.data.length * 2));
              grown.set(entry.data.subarray(0, entry.size));
              entry.data = grown;
            }
            entry.data.set(chunk, handle.position);
            handle.position = end;
            entry.size = Math.max(entry.size, end);
          }
          total += length;
        }
        view().setUint32(out, total, true);
        return errno.success;
      },
      fd_seek(fd, offset, whence, out) {
        const handle = fs().open.get(fd);
        if (!handle || !handle.entry) return errno.badf;
        const base = whence === 0 ? 0 : whence === 1 ? handle.position : handle.entry.size;
        const position = base + Number(offset);
        if (position < 0) return errno.inval;
        handle.position = position;
        view().setBigUint64(out, BigInt(position), true);
        return errno.success;
      },
      path_filestat_get(fd, flags, pointer, length, out) {
        const path = pathOf(fd, pointer, length);
        if (path === null) return errno.badf;
        const entry = fs().files.get(path), directory = fs().directories.has(path);
        if (!entry && !directory) return errno.noent;
        const v = view();
        for (let i = 0; i < 64; i += 8) v.setBigUint64(out + i, 0n, true);
        v.setUint8(out + 16, directory ? filetype.directory : filetype.regular);
        v.setBigUint64(out + 24, 1n, true);
        v.setBigUint64(out + 32, BigInt(entry ? entry.size : 0), true);
        return errno.success;
      },
      path_create_directory(fd, pointer, length) {
        const path = pathOf(fd, pointer, length);
        if (path === null) return errno.badf;
        if (fs().directories.has(path) || fs().files.has(path)) return errno.exist;
        if (!fs().directories.has(join(path, '..'))) return errno.noent;
        fs().directories.add(path);
        return errno.success;
      },
      path_rename(fd, pointer, length, newFd, newPointer, newLength) {
        const from = pathOf(fd, pointer, length), to = pathOf(newFd, newPointer, newLength);
        if (from === null || to === null) return errno.badf;
        const entry = fs().files.get(from);
        if (!entry) return errno.noent;
        fs().files.delete(from);
        fs().files.set(to, entry);
        return errno.success;
      },
      path_unlink_file(fd, pointer, length) {
        const path = pathOf(fd, pointer, length);
        if (path === null) return errno.badf;
        if (fs().directories.has(path)) return errno.isdir;
        return fs().files.delete(path) ? errno.success : errno.noent;
      },
      path_remove_directory(fd, pointer, length) {
        const path = pathOf(fd, pointer, length);
        if (path === null) return errno.badf;
        return fs().directories.delete(path) ? errno.success : errno.noent;
      },
      proc_exit(code) {
        throw new ModuleExit('the module stopped (exit ' + code + ')');
      },
    };
  }

  function finding(text) {
    return { text, place: '', message: text };
  }

  function failure(text) {
    return { ok: false, findings: [finding(text)] };
  }

  function toBytes(data) {
    return typeof data === 'string' ? new TextEncoder().encode(data) : data;
  }

  // A file name for messages, with no folder in it.
  function baseName(name, fallback) {
    const base = String(name || '').split(/[\\/]/).pop();
    return base && base !== '.' && base !== '..' ? base : fallback;
  }

  // skin.ini values in the layout studio_format_ini reads.
  function encodeIniValues(values) {
    const texts = values.map((v) => new TextEncoder().encode(v.text || ''));
    const size = texts.reduce((n, t) => n + 24 + t.length, 0);
    const out = new Uint8Array(size), view = new DataView(out.buffer);
    let at = 0;
    values.forEach((v, i) => {
      view.setInt32(at, v.line | 0, true);
      for (let k = 0; k < 4; ++k) view.setInt32(at + 4 + 4 * k, (v.numbers && v.numbers[k]) | 0, true);
      view.setUint32(at + 20, texts[i].length, true);
      out.set(texts[i], at + 24);
      at += 24 + texts[i].length;
    });
    return out;
  }

  function skinInputs(files) {
    const inputs = {};
    for (const file of kSkinFiles) if (files[file] !== undefined) inputs['/in/skin/' + file] = toBytes(files[file]);
    return inputs;
  }

  class Studio {
    constructor(module) {
      this.module = module;
      this.instance = null;
    }

    // A fresh instance after a trap, whose memory can no longer be trusted.
    start() {
      const state = { memory: null, fs: new MemoryFiles() };
      const instance = new WebAssembly.Instance(this.module, { wasi_snapshot_preview1: wasiImports(state) });
      state.memory = instance.exports.memory;
      instance.exports._initialize();
      this.instance = instance;
      this.state = state;
    }

    // Runs one export with the given input files; string arguments are
    // passed as (pointer, length), numbers as they are. `outputs` are the
    // paths to copy out afterwards.
    call(exportName, inputs, args, outputs = []) {
      for (const [path, data] of Object.entries(inputs)) {
        if (!(data instanceof Uint8Array)) return failure(baseName(path) + ': no bytes given');
        if (data.length > kMaxInputBytes)
          return failure(baseName(path) + ': larger than ' + kMaxInputBytes / (1024 * 1024) + ' MB');
      }
      if (!this.instance) this.start();
      const exports = this.instance.exports;
      const fs = (this.state.fs = new MemoryFiles());
      for (const dir of ['/in', '/out']) fs.directories.add(dir);
      for (const [path, data] of Object.entries(inputs)) {
        fs.directories.add(join(path, '..'));
        fs.put(path, data);
      }
      const blocks = [];
      try {
        const numbers = [];
        for (const arg of args) {
          if (typeof arg === 'number') {
            numbers.push(arg >>> 0);
            continue;
          }
          const encoded = new TextEncoder().encode(arg);
          const block = exports.studio_alloc(encoded.length);
          if (!block) return failure('out of memory');
          blocks.push(block);
          new Uint8Array(exports.memory.buffer).set(encoded, block);
          numbers.push(block, encoded.length);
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
        result.outputs = {};
        for (const path of outputs) {
          const data = fs.get(path);
          if (data) result.outputs[path] = data;
        }
        exports.studio_result_clear();
        return result;
      } catch (error) {
        // A trap (out of memory, a fault) leaves the instance unusable.
        this.instance = null;
        return failure('internal error: ' + (error && error.message ? error.message : String(error)));
      } finally {
        if (this.instance) for (const block of blocks) exports.studio_free(block);
        this.state.fs = new MemoryFiles();
      }
    }

    library(exportName, bytes, name, extra = []) {
      const path = '/in/' + baseName(name, 'library.dll');
      return this.call(exportName, { [path]: bytes }, [path, ...extra]);
    }

    inspect(bytes, name) {
      return clean(this.library('studio_inspect', bytes, name));
    }

    check(bytes, name) {
      return clean(this.library('studio_check', bytes, name));
    }

    preview(bytes, name, options = {}) {
      const r = this.library('studio_preview', bytes, name, [options.scale || 1, options.overlay ? 1 : 0]);
      if (r.ok) r.rgba = r.blobs[r.rgba];
      return clean(r);
    }

    convertPng(bytes, file) {
      const index = kImageFiles.indexOf(file);
      if (index < 0) return failure(String(file) + ': not one of ' + kImageFiles.join(', '));
      const path = '/in/' + file;
      const r = this.call('studio_convert_png', { [path]: bytes }, [path, index]);
      if (r.ok) r.png = r.blobs[r.png];
      return clean(r);
    }

    decodePng(bytes, name) {
      const path = '/in/' + baseName(name, 'image.png');
      const r = this.call('studio_decode_png', { [path]: bytes }, [path]);
      if (r.ok) r.rgba = r.blobs[r.rgba];
      return clean(r);
    }

    parseIni(text) {
      return clean(this.call('studio_parse_ini', { '/in/skin.ini': toBytes(text) }, ['/in/skin.ini']));
    }

    formatIni(values) {
      if (!Array.isArray(values)) return failure('the skin.ini values are malformed');
      const r = this.call('studio_format_ini', { '/in/values': encodeIniValues(values) }, ['/in/values']);
      if (r.ok) r.text = new TextDecoder().decode(r.blobs[r.text]);
      return clean(r);
    }

    pack(files, template, name) {
      const inputs = skinInputs(files);
      const templatePath = '/in/' + baseName(name, 'brevane.dll');
      inputs[templatePath] = template;
      const output = '/out/skin.dll';
      const r = this.call('studio_pack', inputs, ['/in/skin', templatePath, output], [output]);
      if (r.ok) r.dll = r.outputs[output];
      return clean(r);
    }

    compose(files) {
      const inputs = skinInputs(files);
      const r = this.call('studio_compose', inputs, ['/in/skin']);
      if ('rgba' in r) r.rgba = r.rgba >= 0 ? r.blobs[r.rgba] : null;
      return clean(r);
    }

    skin(files, template, name) {
      const inputs = skinInputs(files);
      const templatePath = '/in/' + baseName(name, 'brevane.dll');
      inputs[templatePath] = template;
      const r = this.call('studio_skin', inputs, ['/in/skin', templatePath]);
      if (!('rgba' in r)) return clean(r); // refused before anything was made
      r.rgba = r.rgba >= 0 ? r.blobs[r.rgba] : null;
      r.dll = r.dll >= 0 ? r.blobs[r.dll] : null;
      return clean(r);
    }

    rules() {
      return clean(this.call('studio_rules', {}, []));
    }

    unpack(bytes, name) {
      const path = '/in/' + baseName(name, 'skin.dll');
      const outputs = kSkinFiles.map((f) => '/out/skin/' + f);
      const r = this.call('studio_unpack', { [path]: bytes }, [path, '/out/skin'], outputs);
      if (r.ok) {
        r.files = {};
        for (const f of kSkinFiles) r.files[f] = r.outputs['/out/skin/' + f];
      }
      return clean(r);
    }

    emoticons(bytes, name) {
      const r = this.library('studio_emoticons', bytes, name);
      if (r.ok) for (const e of r.emoticons) e.rgba = r.blobs[e.rgba];
      return clean(r);
    }

    replaceEmoticon(bytes, id, png, name) {
      const path = '/in/' + baseName(name, 'smileys.dll'), output = '/out/smileys.dll';
      const r = this.call('studio_replace_emoticon', { [path]: bytes, '/in/emoticon.png': png },
                          [path, id, '/in/emoticon.png', output], [output]);
      if (r.ok) r.library = r.outputs[output];
      return clean(r);
    }
  }

  // The result as the API documents it, without the transport's fields.
  function clean(result) {
    delete result.blobs;
    delete result.outputs;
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

  const api = { load, kSkinFiles, kMaxInputBytes };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.StudioCore = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
