// studio-render.js: drawing the state. The note canvas holds the composed
// note at one canvas pixel per note pixel, exactly as the core gives it,
// and is scaled by CSS with crisp pixels; the layout canvas above it is
// drawn at the zoomed size so that outlines and labels stay sharp.
(function (root) {
  'use strict';

  const kOutlineColours = ['#e61e1e', '#148ce6', '#14aa3c', '#c86400', '#9628c8', '#009696', '#5a5a5a'];

  function drawNote(canvas, preview, zoom) {
    if (canvas.width !== preview.width || canvas.height !== preview.height) {
      canvas.width = preview.width;
      canvas.height = preview.height;
    }
    const context = canvas.getContext('2d');
    const pixels = new ImageData(new Uint8ClampedArray(preview.rgba), preview.width, preview.height);
    context.putImageData(pixels, 0, 0);
    canvas.style.width = preview.width * zoom + 'px';
    canvas.style.height = preview.height * zoom + 'px';
  }

  // Every layout rectangle outlined in its colour and labelled with its
  // skin.ini name; `highlight`, when given, drawn last and thicker.
  function drawLayout(canvas, preview, zoom, visible, highlight) {
    canvas.width = preview.width * zoom;
    canvas.height = preview.height * zoom;
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, canvas.width, canvas.height);
    if (!visible && !highlight) return;
    const place = (r) => [(r.left + preview.originX) * zoom, (r.top + preview.originY) * zoom,
                          (r.right - r.left) * zoom, (r.bottom - r.top) * zoom];
    context.font = '10px sans-serif';
    context.textBaseline = 'top';
    const rects = visible ? preview.rects : [];
    rects.forEach((r, i) => {
      const [x, y, w, h] = place(r);
      const colour = kOutlineColours[i % kOutlineColours.length];
      context.strokeStyle = colour;
      context.lineWidth = 1;
      context.strokeRect(x + 0.5, y + 0.5, Math.max(0, w - 1), Math.max(0, h - 1));
      // Labels only where there is room, so that the seven cells at low
      // zoom do not cover the note with text.
      const label = r.name;
      const width = context.measureText(label).width + 4;
      if (w >= width || zoom >= 4) {
        context.fillStyle = colour;
        context.fillRect(x + 1, y + 1, width, 12);
        context.fillStyle = '#fff';
        context.fillText(label, x + 3, y + 2);
      }
    });
    if (highlight) {
      const [x, y, w, h] = place(highlight);
      context.strokeStyle = '#ffd400';
      context.lineWidth = 3;
      context.strokeRect(x - 1, y - 1, w + 2, h + 2);
    }
  }

  // One line per finding; the summary says whether every check passed.
  function drawChecks(list, summary, findings, selected, onSelect) {
    list.textContent = '';
    findings.forEach((finding, index) => {
      const item = document.createElement('li');
      item.textContent = finding.text;
      if (index === selected) item.className = 'selected';
      item.addEventListener('click', () => onSelect(index));
      list.appendChild(item);
    });
    summary.textContent = findings.length === 0 ? 'Every check passed.'
      : findings.length + (findings.length === 1 ? ' problem' : ' problems');
    summary.className = findings.length === 0 ? 'passed' : 'failed';
  }

  root.StudioRender = { drawNote, drawLayout, drawChecks };
})(typeof globalThis !== 'undefined' ? globalThis : this);
