// studio-edit.js: the mouse and the keys on the note. A press on a
// rectangle makes it the active one and starts a move, a press on one of
// its handles a resize; the drag is one undo step at its release, if it
// changed anything. Each move is an edit at once (the workers keep only
// the newest), and remembers when its pointer event came, so that the
// page can time it to the frame that shows it. The view is held from the
// press to the release, so that the note stays under the pointer whatever
// the rectangle crosses. A press moves nothing: the note is focused
// without scrolling.
(function (root) {
  'use strict';

  // `page` gives {state, edit(name, rect, time), activate(name), hold(held), release(before, name),
  // pointer(point)}, and `scale()`, the screen pixels of a note pixel.
  function attach(frame, page) {
    let drag = null;

    const notePoint = (event) => {
      const box = frame.getBoundingClientRect(), { view } = page.state, zoom = page.scale();
      return { x: (event.clientX - box.left) / zoom + view.left, y: (event.clientY - box.top) / zoom + view.top,
               sx: event.clientX - box.left, sy: event.clientY - box.top };
    };

    // The handle under the point, for the active rectangle, if it may be resized.
    const handleAt = (point) => {
      const { state } = page, r = StudioState.rectOf(state, state.active);
      if (!r || StudioState.isFixed(r.name)) return null;
      const z = page.scale(), ox = -state.view.left, oy = -state.view.top;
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

    const apply = (dx, dy, time) => {
      const { start, handle } = drag;
      const r = Object.assign({}, start);
      if (!handle) {
        r.left += dx; r.right += dx; r.top += dy; r.bottom += dy;
      } else {
        if (handle.includes('w')) r.left = Math.min(start.left + dx, start.right - 1);
        if (handle.includes('e')) r.right = Math.max(start.right + dx, start.left + 1);
        if (handle.includes('n')) r.top = Math.min(start.top + dy, start.bottom - 1);
        if (handle.includes('s')) r.bottom = Math.max(start.bottom + dy, start.top + 1);
      }
      page.edit(drag.name, r, time);
    };

    frame.addEventListener('pointerdown', (event) => {
      if (!page.state.skin || event.button !== 0) return;
      // A press never moves the page: no scroll, no default focus.
      event.preventDefault();
      frame.focus({ preventScroll: true });
      // Hidden, the layout is not there to take hold of.
      if (!page.state.showLayout) return;
      const point = notePoint(event), handle = handleAt(point);
      const name = handle ? page.state.active : rectAt(point);
      page.activate(name);
      if (!name) return;
      frame.setPointerCapture(event.pointerId);
      page.hold(true);
      drag = { name, handle, origin: point, start: StudioState.rectOf(page.state, name),
               before: page.state.folder, dx: 0, dy: 0 };
    });
    const moved = (event) => {
      const point = page.state.skin && notePoint(event);
      if (point) page.pointer(point);
      if (!drag) {
        frame.style.cursor = point && handleAt(point) ? 'crosshair' : point && rectAt(point) ? 'move' : 'default';
        return;
      }
      // By the change of the note pixel under the pointer, wherever in its
      // pixel the press was.
      const dx = Math.floor(point.x) - Math.floor(drag.origin.x), dy = Math.floor(point.y) - Math.floor(drag.origin.y);
      if (dx === drag.dx && dy === drag.dy) return;
      drag.dx = dx;
      drag.dy = dy;
      apply(dx, dy, event.timeStamp);
    };
    // Moves as they come, where the browser gives them so: pointermove
    // waits for the next frame, and then the note would be a frame late.
    frame.addEventListener('onpointerrawupdate' in window ? 'pointerrawupdate' : 'pointermove', moved);
    const end = () => {
      if (!drag) return;
      const { before, name } = drag;
      drag = null;
      page.hold(false);
      page.release(before, name);
    };
    frame.addEventListener('pointerup', end);
    frame.addEventListener('pointercancel', end);
    frame.addEventListener('pointerleave', () => page.pointer(null));
  }

  // Arrow keys move the active rectangle by 1 pixel, with Shift by 8;
  // with Alt they move its right or bottom edge, resizing it.
  function keyStep(event) {
    const step = event.shiftKey ? 8 : 1;
    const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[event.key];
    return d ? { dx: d[0], dy: d[1], resize: event.altKey } : null;
  }

  root.StudioEdit = { attach, keyStep };
})(typeof globalThis !== 'undefined' ? globalThis : this);
