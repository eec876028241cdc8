// studio-worker.js: the core in a Web Worker, after studio-core.js and
// studio-ops.js in the same script. The page sends {init: module,
// template} once, then {id, op, args}; each op answers {id, result}, its
// byte fields moved, not copied, to the page. The ops are StudioOps' and
// the core's own functions.
(function () {
  'use strict';

  let core = null, ops = null;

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
      ops = StudioOps.over(core, message.template);
      self.postMessage({ ready: true });
      return;
    }
    let result;
    try {
      const op = ops[message.op];
      result = op ? op(...message.args) : StudioCore.fault('', 'no such operation: ' + message.op);
    } catch (error) {
      // What the page's script throws here is an allocation refused.
      result = StudioCore.fault('memory', 'internal error: ' + error.message);
    }
    self.postMessage({ id: message.id, result }, buffers(result, []));
  };
})();
