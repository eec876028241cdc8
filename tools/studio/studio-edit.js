// studio-edit.js: the mouse and the keys on the note. A press on a
// rectangle makes it the active one and starts a move, a press on one of
// its handles a resize; the drag is remembered once for undo, at its
// start. Moves are applied at most once a frame, the last position
// winning, so a redraw never queues behind another. The view is held from
// the press to the release, so that the note stays under the pointer
// whatever the rectangle crosses.
(function (root) {
  'use strict';

  // `page` gives {state, edit(name, rect, record), activate(name), hold(held)}.
  function attach(frame, page) {
    let drag = null, pending = null, frameRequested = false;

    const notePoint = (event) => {
      const box = frame.getBoundingClientRect(), { view, zoom } = page.state;
      return { x: (event.clientX - box.left) / zoom + view.left, y: (event.clientY - box.top) / zoom + view.top,
               sx: event.clientX - box.left, sy: event.clientY - box.top };
    };

    // The handle under the point, for the active rectangle, if it may be resized.
    const handleAt = (point) => {
      const { state } = page, r = StudioState.rectOf(state, state.active);
      if (!r || StudioState.kFixedSize.has(r.name)) return null;
      const z = state.zoom, ox = -state.view.left, oy = -state.view.top;
      const x = (r.left + ox) * z, y = (r.top + oy) * z, w = (r.right - r.left) * z, h = (r.bottom - r.top) * z;
      const hit = StudioRender.handles(x, y, w, h)
        .find(([, hx, hy]) => Math.abs(hx - point.sx) <= StudioRender.kHandle && Math.abs(hy - point.sy) <= StudioRender.kHandle);
      return hit ? hit[0] : null;
    };

    // The smallest rectangle under the point: the cells before the text
    // area they may lie in.
    const rectAt = (point) => {
      let best = null;
      for (const r of page.state.skin.rects) {
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
        const area = (r.right - r.left) * (r.bottom - r.top);
        if (!best || area < best.area) best = { name: r.name, area };
      }
      return best ? best.name : '';
    };

    const apply = () => {
      frameRequested = false;
      if (!pending || !drag) return;
      const { dx, dy } = pending, { start, handle } = drag;
      pending = null;
      const r = Object.assign({}, start);
      if (!handle) {
        r.left += dx; r.right += dx; r.top += dy; r.bottom += dy;
      } else {
        if (handle.includes('w')) r.left = Math.min(start.left + dx, start.right - 1);
        if (handle.includes('e')) r.right = Math.max(start.right + dx, start.left + 1);
        if (handle.includes('n')) r.top = Math.min(start.top + dy, start.bottom - 1);
        if (handle.includes('s')) r.bottom = Math.max(start.bottom + dy, start.top + 1);
      }
      page.edit(drag.name, r, !drag.remembered);
      drag.remembered = true;
    };

    frame.addEventListener('pointerdown', (event) => {
      if (!page.state.skin || event.button !== 0) return;
      const point = notePoint(event), handle = handleAt(point);
      const name = handle ? page.state.active : rectAt(point);
      page.activate(name);
      if (!name) return;
      frame.setPointerCapture(event.pointerId);
      page.hold(true);
      drag = { name, handle, origin: point, start: StudioState.rectOf(page.state, name), remembered: false };
      event.preventDefault();
    });
    frame.addEventListener('pointermove', (event) => {
      if (!drag) {
        const point = page.state.skin && notePoint(event);
        frame.style.cursor = point && handleAt(point) ? 'crosshair' : point && rectAt(point) ? 'move' : 'default';
        return;
      }
      const { zoom } = page.state, point = notePoint(event);
      pending = { dx: Math.round((point.sx - drag.origin.sx) / zoom), dy: Math.round((point.sy - drag.origin.sy) / zoom) };
      if (!frameRequested) {
        frameRequested = true;
        requestAnimationFrame(apply);
      }
    });
    const end = () => {
      if (!drag) return;
      if (pending) apply();
      drag = null;
      pending = null;
      page.hold(false);
    };
    frame.addEventListener('pointerup', end);
    frame.addEventListener('pointercancel', end);
  }

  // Arrow keys move the active rectangle by 1 pixel, with Shift by 8.
  function keyStep(event) {
    const step = event.shiftKey ? 8 : 1;
    return { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[event.key] || null;
  }

  root.StudioEdit = { attach, keyStep };
})(typeof globalThis !== 'undefined' ? globalThis : this);
