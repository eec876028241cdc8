// studio-fields.js: the layout table and the settings, a field per value,
// each showing the value as skin.ini holds it; an edit in a field goes to
// the core as written; the mends.
(function () {
  'use strict';

  const studio = window.studio, { state, $ } = studio, S = StudioState;
  const kSides = ['left', 'top', 'right', 'bottom'];

  // The fields follow the state, except the one being typed in unless
  // `all`. Each shows its value as skin.ini holds it: what the core read,
  // or, where it could not read it, the text as written, for the author to
  // mend there.
  function renderFields(all) {
    for (const row of document.querySelectorAll('#layout-fields tr[data-name]')) {
      const v = S.given(state, row.dataset.name), inputs = Array.from(row.querySelectorAll('input[data-side]'));
      if (inputs.includes(document.activeElement) && !all) continue;
      const parts = !v ? ['', '', '', ''] : v.line > 0 ? v.numbers.map(String) : v.given.split(',').map((p) => p.trim());
      const shown = parts.length === 4 ? parts : [v.given, '', '', ''];
      inputs.forEach((input, i) => {
        if (input.value !== shown[i]) input.value = shown[i];
      });
      row.classList.toggle('active', row.dataset.name === state.active);
    }
    for (const input of document.querySelectorAll('#settings-fields [data-name]')) {
      if (input === document.activeElement && !all) continue;
      const v = S.given(state, input.dataset.name);
      const shown = !v ? '' : v.line > 0 ? (v.kind === 'text' ? v.text : String(v.numbers[0])) : v.given;
      if (input.value !== shown) input.value = shown;
    }
    for (const shown of document.querySelectorAll('#settings-fields output[data-shows]')) {
      const v = S.given(state, shown.dataset.shows);
      shown.textContent = !v ? '' : v.line > 0 ? v.numbers.slice(0, shown.dataset.kind === 'colour' ? 3 : 1).join(', ')
        : v.given;
    }
    for (const button of document.querySelectorAll('button[data-mends]')) {
      const suggested = S.mendOf(state, button.dataset.mends);
      button.hidden = !suggested;
      if (suggested) {
        button.textContent = mendText(suggested);
        button.setAttribute('aria-label', 'Mend ' + suggested.name + ' to ' + mendText(suggested).slice(6));
      }
    }
  }

  // The words of a mend, wherever it is offered: the value as it would be.
  function mendText(suggested) {
    const kind = studio.contract.values.find((v) => v.name === suggested.name).kind;
    return 'Mend: ' + suggested.numbers.slice(0, kind === 'rect' ? 4 : kind === 'colour' ? 3 : 1).join(', ');
  }

  // Each rectangle's row of fields and rule, and the settings, from the
  // rules skin.ini's comments state.
  function buildFields() {
    const layout = $('layout-fields'), settings = $('settings-fields');
    for (const rule of studio.contract.values) {
      const v = S.value(state, rule.name);
      const row = document.createElement('tr');
      row.dataset.name = rule.name;
      const head = document.createElement('th');
      head.textContent = rule.name;
      row.appendChild(head);
      const cell = (child) => {
        const td = document.createElement('td');
        if (child) td.appendChild(child);
        row.appendChild(td);
        return td;
      };
      const input = (tag, attributes) => {
        const element = document.createElement(tag);
        Object.assign(element, attributes.props || {});
        for (const [k, val] of Object.entries(attributes.data)) element.dataset[k] = val;
        element.setAttribute('aria-label', rule.name + (attributes.data.side ? ' ' + attributes.data.side : ''));
        element.addEventListener('change', () => fieldChanged(element));
        element.addEventListener('blur', () => setTimeout(renderFields));
        return element;
      };
      // A shape of the wrong size, or a value the core has a right one
      // for, is mended with one click.
      const mendButton = document.createElement('button');
      mendButton.type = 'button';
      mendButton.className = 'mend';
      mendButton.dataset.mends = rule.name;
      mendButton.hidden = true;
      mendButton.addEventListener('click', () => mend(S.mendOf(state, rule.name)));
      if (rule.kind === 'rect') {
        for (const side of kSides)
          cell(input('input', { props: { type: 'text', inputMode: 'numeric', size: 6 }, data: { name: rule.name, side } }));
        // Passing through a row by Tab leaves the selection on the note
        // alone; an edit in the row selects its rectangle.
        cell(mendButton);
        cell().textContent = rule.rule;
        layout.appendChild(row);
      } else {
        if (rule.kind === 'text')
          cell(input('textarea', { props: { rows: 2, cols: 48 }, data: { name: rule.name, kind: 'text' } }));
        else if (rule.kind === 'integer')
          cell(input('input', { props: { type: 'text', inputMode: 'numeric', size: 12 },
                                data: { name: rule.name, kind: 'integer' } }));
        else {
          // A setting with one legal value, shown as skin.ini gives it.
          const shown = document.createElement('output');
          shown.dataset.shows = rule.name;
          shown.dataset.kind = rule.kind;
          shown.setAttribute('aria-label', rule.name);
          cell(shown);
        }
        cell(mendButton);
        cell().textContent = rule.rule;
        settings.appendChild(row);
      }
    }
  }

  // The core's suggestion taken, from the findings or the layout table alike.
  function mend(suggested) {
    if (S.mend(state, suggested)) studio.refresh();
  }

  // A field's text is the value as the author writes it in skin.ini, and
  // the core reads it as pack does. A side typed as a plain whole number
  // edits the rectangle within the shapes the host fixes (the cells move
  // as one row); anything else goes to the core as written, which then
  // says what is wrong with it.
  function fieldChanged(input) {
    const name = input.dataset.name;
    if (!state.values) return;
    let done = false;
    if (input.dataset.side) {
      const typed = input.value.trim(), r = S.rectOf(state, name);
      if (r && typed !== '' && String(Number(typed) | 0) === typed) {
        r[input.dataset.side] = Number(typed);
        S.select(state, name);
        done = S.setRect(state, name, r);
      } else {
        const sides = Array.from(input.closest('tr').querySelectorAll('input[data-side]'));
        done = S.setWritten(state, name, sides.map((i) => i.value.trim()).filter(Boolean).join(', '));
      }
    } else if (input.dataset.kind === 'text') {
      // Shown as its characters, a credit is given so; shown as written
      // (the core could not read it), it is mended as written. A line
      // break can only be written as its escape.
      const v = S.given(state, name);
      done = v && v.line <= 0 && !/[\r\n]/.test(input.value) ? S.setWritten(state, name, input.value.trim())
        : S.setCredit(state, name, input.value);
    } else {
      done = S.setWritten(state, name, input.value.trim());
    }
    if (done) studio.refresh();
  }

  Object.assign(studio, { renderFields, mendText, buildFields, mend, fieldChanged });
})();
