// studio-emoticon-view.js: the emoticon library: its findings, the grid of
// pictures and the chosen one, large.
(function () {
  'use strict';

  const studio = window.studio, { state, $ } = studio, S = StudioState, R = StudioRender;

  function renderEmoticons() {
    const e = state.emoticons;
    $('download-emoticons').disabled = !e;
    document.querySelector('[data-input="replace-emoticon"]').disabled = !e;
    studio.renderList($('emoticon-report'), state.reports.filter((r) => r.target === 'emoticons'));
    if (!e) return;
    $('emoticon-name').textContent = e.name + ': chosen ' + state.chosen;
    const list = $('emoticon-findings');
    list.textContent = '';
    for (const f of e.findings) {
      const item = document.createElement('li');
      item.textContent = f.text;
      list.appendChild(item);
    }
    const chosen = e.pictures.find((p) => p.id === state.chosen);
    if (chosen) R.drawLargeEmoticon($('emoticon-large'), chosen);
    $('emoticon-large-caption').textContent = state.chosen + (e.replaced.includes(state.chosen) ? ', replaced' : '');
    if (studio.drawnEmoticons !== e || studio.drawnChoice !== state.chosen) {
      const focused = document.activeElement && document.activeElement.dataset.id;
      R.drawEmoticons($('emoticon-grid'), e.pictures, state.chosen, e.replaced, (id) => {
        S.choose(state, id);
        studio.render();
      }, (tile, id) => studio.dropTarget(tile, (files) => {
        const side = studio.contract.emoticons.side;
        if (files.length !== 1) return studio.say('Drop one ' + side + ' × ' + side + ' PNG onto the picture it replaces.');
        studio.replaceEmoticon(id, files[0]);
      }));
      studio.drawnEmoticons = e;
      studio.drawnChoice = state.chosen;
      const again = focused && document.querySelector('.emoticon[data-id="' + focused + '"]');
      if (again) again.focus();
    }
  }

  Object.assign(studio, { renderEmoticons });
})();
