// studio-jobs.js: the page's side of the core's workers. A lane is one
// worker running one job at a time, in order. A job given a key is
// superseded by the next job of that key: a queued one is dropped, a
// running one's result is dropped when it comes, and one that runs on
// past kStopAfterMs once superseded is stopped with its worker, which
// starts again. Either way the superseded job resolves {stale: true}, so
// the newest edit wins and no stale result is ever shown.
(function (root) {
  'use strict';

  // Long enough for any ordinary step, so that only a hostile input's
  // work is ever thrown away with its worker.
  const kStopAfterMs = 250;

  class Lane {
    // `url` the worker script's; `init` its first message; `onCount(n)`
    // hears how many jobs are waiting or running.
    constructor(url, init, onCount) {
      this.url = url;
      this.init = init;
      this.onCount = onCount || (() => {});
      this.queue = [];
      this.current = null;
      this.nextId = 1;
      this.start();
    }

    start() {
      this.ready = false;
      this.worker = new Worker(this.url);
      this.worker.onmessage = (event) => this.answered(event.data);
      this.worker.onerror = (event) => this.failed(event.message || 'the worker stopped');
      this.worker.postMessage(this.init);
    }

    answered(message) {
      if (message.ready) {
        this.ready = true;
        return this.pump();
      }
      const job = this.current;
      if (!job || job.id !== message.id) return;
      this.current = null;
      clearTimeout(job.timer);
      job.resolve(job.superseded ? { stale: true } : message.result);
      this.pump();
    }

    failed(text) {
      const job = this.current;
      this.current = null;
      // A worker stops of itself where its memory ran out.
      if (job) job.resolve(StudioCore.fault('memory', 'internal error: ' + text));
      this.worker.terminate();
      this.start();
    }

    // Resolves with the op's result, or {stale: true}.
    run(op, args, key) {
      return new Promise((resolve) => {
        if (key) {
          this.queue = this.queue.filter((job) => job.key !== key || (job.resolve({ stale: true }), false));
          const running = this.current;
          if (running && running.key === key && !running.superseded) {
            running.superseded = true;
            const left = kStopAfterMs - (performance.now() - running.started);
            running.timer = setTimeout(() => this.stop(running), Math.max(0, left));
          }
        }
        this.queue.push({ id: this.nextId++, op, args, key, resolve });
        this.pump();
      });
    }

    // A superseded job still running: its worker is thrown away.
    stop(job) {
      if (this.current !== job) return;
      this.current = null;
      job.resolve({ stale: true });
      this.worker.terminate();
      this.start();
    }

    pump() {
      this.onCount(this.queue.length + (this.current ? 1 : 0));
      if (this.current || !this.ready || !this.queue.length) return;
      const job = (this.current = this.queue.shift());
      job.started = performance.now();
      this.worker.postMessage({ id: job.id, op: job.op, args: job.args });
    }
  }

  // The page's two lanes: `frame` for what a frame or an open waits on,
  // `check` for pack and the checks, which follow when they are ready.
  function startLanes(source, module, template, onCount) {
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const counts = { frame: 0, check: 0 };
    const lane = (name) => new Lane(url, { init: module, template }, (n) => {
      counts[name] = n;
      onCount(counts);
    });
    return { frame: lane('frame'), check: lane('check'), counts };
  }

  // The page's own core, for a frame of an edit: skin.ini written by the
  // core from values the page holds, and images already taken, so that
  // its work is small and bounded, and the note is not a message late.
  function localLane(ops) {
    return { run: (op, args) => Promise.resolve(ops[op](...args)) };
  }

  root.StudioJobs = { startLanes, localLane, kStopAfterMs };
})(typeof globalThis !== 'undefined' ? globalThis : this);
