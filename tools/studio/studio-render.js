// studio-render.js: drawing the state. The note canvas holds the state's
// view of the composed note at one canvas pixel per note pixel, exactly as
// the core gives it, and is scaled by CSS with crisp pixels; the layout
// canvas above it is drawn at the zoomed size so that outlines and labels
// stay sharp.
(function (root) {
  'use strict';

  const kOutlineColours = ['#e61e1e', '#148ce6', '#14aa3c', '#c86400', '#9628c8', '#009696', '#5a5a5a'];
  const kMarkColour = '#ffd400';
  const kHandle = 6; // screen pixels
  const kLabelHeight = 12; // screen pixels, for 10px text
  const kGridZoom = 6; // from this zoom a grid shows the note's pixels

  function putPixels(canvas, rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  }

  // `view` ({left, top, right, bottom} in note pixels) may reach past the
  // composed canvas, which lies with the note image's top-left at its
  // (originX, originY), and may cut it off while a drag holds it. `scale`
  // is CSS pixels per note pixel, a whole number of device pixels.
  function drawNote(canvas, skin, view, scale) {
    const width = view.right - view.left, height = view.bottom - view.top;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, width, height);
    context.putImageData(new ImageData(new Uint8ClampedArray(skin.rgba), skin.width, skin.height),
                         -skin.originX - view.left, -skin.originY - view.top);
    canvas.style.width = width * scale + 'px';
    canvas.style.height = height * scale + 'px';
  }

  // The composed note at one screen pixel per note pixel, as the host
  // shows it.
  function drawActualSize(canvas, skin) {
    putPixels(canvas, skin.rgba, skin.width, skin.height);
  }

  // The handles of a rectangle in screen pixels: corners and edge middles
  // for one that may be resized, none for one the host fixes.
  function handles(x, y, w, h) {
    return [['nw', x, y], ['n', x + w / 2, y], ['ne', x + w, y], ['e', x + w, y + h / 2],
            ['se', x + w, y + h], ['s', x + w / 2, y + h], ['sw', x, y + h], ['w', x, y + h / 2]];
  }

  // Every layout rectangle outlined in its colour and labelled with its
  // skin.ini name, inside it where the label fits, one note pixel in from
  // its corner so that the corner pixel stays in sight, else just above it
  // (or below, at the top of the view); the cells of the row (`cells`, their
  // names in order) by their place in it where the name does not fit; the
  // active one, the selection the arrow keys move, filled lightly, with its
  // handles; with `grid`, a pixel grid from kGridZoom (CSS's, from the
  // class "grid"); `place`, when given, marked last: its rectangle and its
  // pixels (the caller gives only places on the note). Returns the labels
  // drawn, {name, x, y, width, height}.
  function drawLayout(canvas, skin, view, zoom, visible, active, resizable, place, grid, cells) {
    const width = Math.round((view.right - view.left) * zoom), height = Math.round((view.bottom - view.top) * zoom);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, canvas.width, canvas.height);
    const box = (r) => [(r.left - view.left) * zoom, (r.top - view.top) * zoom,
                        (r.right - r.left) * zoom, (r.bottom - r.top) * zoom];
    // The grid is the canvas's background, drawn by CSS, not per frame.
    canvas.classList.toggle('grid', grid && zoom >= kGridZoom);
    canvas.style.backgroundSize = zoom + 'px ' + zoom + 'px';
    context.font = '10px sans-serif';
    context.textBaseline = 'top';
    const labels = [], inset = Math.max(1, zoom);
    if (visible) skin.rects.forEach((r, i) => {
      const [x, y, w, h] = box(r);
      const colour = kOutlineColours[i % kOutlineColours.length];
      if (r.name === active) {
        context.fillStyle = 'rgba(20, 140, 230, 0.18)';
        context.fillRect(x, y, w, h);
      }
      context.strokeStyle = colour;
      context.lineWidth = r.name === active ? 3 : 1;
      context.strokeRect(x + 0.5, y + 0.5, Math.max(0, w - 1), Math.max(0, h - 1));
      const cell = cells.indexOf(r.name);
      const label = cell >= 0 && context.measureText(r.name).width + 4 + 2 * inset > w ? String(cell + 1) : r.name;
      const width = context.measureText(label).width + 4;
      const inside = w >= width + 2 * inset && h >= kLabelHeight + 2 * inset;
      const lx = inside ? x + inset : Math.max(0, Math.min(x, canvas.width - width));
      const ly = inside ? y + inset : y >= kLabelHeight ? y - kLabelHeight : y + h;
      context.fillStyle = colour;
      context.fillRect(lx, ly, width, kLabelHeight);
      context.fillStyle = '#fff';
      context.fillText(label, lx + 2, ly + 1);
      labels.push({ name: r.name, x: lx, y: ly, width, height: kLabelHeight });
      if (r.name === active && resizable)
        for (const [, hx, hy] of handles(x, y, w, h)) {
          context.lineWidth = 1;
          context.fillStyle = '#fff';
          context.fillRect(hx - kHandle / 2, hy - kHandle / 2, kHandle, kHandle);
          context.strokeRect(hx - kHandle / 2 + 0.5, hy - kHandle / 2 + 0.5, kHandle - 1, kHandle - 1);
        }
    });
    if (place && place.rect) {
      const [x, y, w, h] = box(place.rect);
      context.strokeStyle = kMarkColour;
      context.lineWidth = 3;
      context.strokeRect(x - 1, y - 1, w + 2, h + 2);
    }
    if (place && place.image) markPixels(context, place, zoom, -view.left, -view.top);
    return labels;
  }

  // A ring round the pixels a finding names, so that one pixel shows at
  // any zoom.
  function markPixels(context, place, zoom, originX, originY) {
    const x = (place.x + originX) * zoom, y = (place.y + originY) * zoom;
    const w = (place.right - place.x + 1) * zoom, h = (place.bottom - place.y + 1) * zoom;
    context.strokeStyle = kMarkColour;
    context.lineWidth = 2;
    context.strokeRect(x - 3, y - 3, w + 6, h + 6);
    context.strokeStyle = '#000';
    context.lineWidth = 1;
    context.strokeRect(x - 4.5, y - 4.5, w + 9, h + 9);
  }

  // One line per finding: after the name of what it is about (a value's
  // skin.ini name, an image's file) the message, without the core's
  // resource label, or the core's whole line where the finding has no
  // subject; with the rule it breaks and, where the core has a value that
  // passes, a button that mends it; those the core did not send are
  // counted. Each line is a button that marks its place on the note, from
  // the keyboard as with the pointer. The summary says whether every check passed. `more` gives
  // {unshown, ruleOf(f), mendText(f), mend(f)}.
  function drawChecks(list, summary, findings, selected, nameOf, onSelect, more) {
    list.textContent = '';
    findings.forEach((finding, index) => {
      const item = document.createElement('li');
      const place = document.createElement('button');
      place.type = 'button';
      place.className = 'place';
      place.setAttribute('aria-pressed', String(index === selected));
      const name = nameOf(finding);
      if (name) {
        const label = document.createElement('b');
        label.textContent = name + ' ';
        place.appendChild(label);
      }
      place.appendChild(document.createTextNode(name && finding.subject ? finding.message : finding.text));
      const rule = more.ruleOf(finding);
      if (rule) {
        const line = document.createElement('span');
        line.className = 'rule-text';
        line.textContent = 'Rule: ' + rule;
        place.appendChild(line);
      }
      place.addEventListener('click', () => onSelect(index));
      item.appendChild(place);
      const words = more.mendText(finding);
      if (words) {
        const mend = document.createElement('button');
        mend.type = 'button';
        mend.className = 'mend';
        mend.textContent = words;
        mend.addEventListener('click', () => more.mend(finding));
        item.appendChild(mend);
      }
      if (index === selected) item.className = 'selected';
      list.appendChild(item);
    });
    if (more.unshown) {
      const item = document.createElement('li');
      item.className = 'unshown';
      item.textContent = 'and ' + more.unshown + ' more';
      list.appendChild(item);
    }
    const count = findings.length + more.unshown;
    summary.textContent = count === 0 ? 'Every check passed.' : count + (count === 1 ? ' problem' : ' problems');
    summary.className = count === 0 ? 'passed' : 'failed';
  }

  // An image of the folder in its panel, zoomed, with the pixels a
  // finding names marked.
  function drawImage(canvas, image, zoom, place) {
    const scale = Math.max(1, Math.min(zoom, Math.floor(400 / image.width)));
    canvas.width = image.width * scale;
    canvas.height = image.height * scale;
    const context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    const source = document.createElement('canvas');
    putPixels(source, image.rgba, image.width, image.height);
    context.drawImage(source, 0, 0, canvas.width, canvas.height);
    if (place) markPixels(context, place, scale, 0, 0);
  }

  // The emoticons in a grid, each a button with its id; `chosen`
  // outlined, the `replaced` ones marked. `decorate(tile, id)` lets the
  // page make each tile a drop target.
  function drawEmoticons(grid, pictures, chosen, replaced, onChoose, decorate) {
    grid.textContent = '';
    for (const picture of pictures) {
      const tile = document.createElement('button');
      tile.type = 'button';
      const isReplaced = replaced.includes(picture.id);
      tile.className = 'emoticon' + (picture.id === chosen ? ' chosen' : '') + (isReplaced ? ' replaced' : '');
      tile.dataset.id = String(picture.id);
      tile.setAttribute('aria-pressed', String(picture.id === chosen));
      tile.setAttribute('aria-label', 'emoticon ' + picture.id + (isReplaced ? ', replaced' : ''));
      const canvas = document.createElement('canvas');
      putPixels(canvas, picture.rgba, picture.width, picture.height);
      const caption = document.createElement('span');
      caption.className = 'caption';
      caption.textContent = String(picture.id);
      tile.append(canvas, caption);
      tile.addEventListener('click', () => onChoose(picture.id));
      // One tab stop for the grid: the chosen picture's.
      tile.tabIndex = picture.id === chosen ? 0 : -1;
      if (decorate) decorate(tile, picture.id);
      grid.appendChild(tile);
    }
    if (!grid.querySelector('[tabindex="0"]') && grid.firstChild) grid.firstChild.tabIndex = 0;
    // The arrow keys move the focus through the grid, Home and End to its
    // ends; Enter or Space chooses, as a button does.
    grid.onkeydown = (event) => {
      const tiles = Array.from(grid.children), at = tiles.indexOf(document.activeElement);
      if (at < 0) return;
      const columns = Math.max(1, tiles.filter((t) => t.offsetTop === tiles[0].offsetTop).length);
      const to = { ArrowLeft: at - 1, ArrowRight: at + 1, ArrowUp: at - columns, ArrowDown: at + columns, Home: 0,
                   End: tiles.length - 1 }[event.key];
      if (to === undefined) return;
      event.preventDefault();
      const next = tiles[Math.max(0, Math.min(tiles.length - 1, to))];
      for (const t of tiles) t.tabIndex = t === next ? 0 : -1;
      next.focus();
    };
  }

  // The chosen emoticon large, pixel for pixel.
  function drawLargeEmoticon(canvas, picture) {
    putPixels(canvas, picture.rgba, picture.width, picture.height);
  }

  root.StudioRender = {
    drawNote, drawActualSize, drawLayout, drawChecks, drawImage, drawEmoticons, drawLargeEmoticon, handles, kHandle,
  };
})(typeof globalThis !== 'undefined' ? globalThis : this);
