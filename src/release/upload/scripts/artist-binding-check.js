// A diagnostic snapshot of the upload page's credit fields, covers, dialogs and options, returned as
// JSON text. Independent of the uploader page script: it changes nothing in the page.
(() => {
  const all = (selector, root) => Array.from((root || document).querySelectorAll(selector));
  const isRendered = (el) => el.getClientRects().length > 0;
  const renderedText = (el) => (el.innerText !== undefined ? el.innerText : el.textContent) || '';
  const ownValueStartingWith = (el, prefix) => {
    const name = Object.getOwnPropertyNames(el).find((key) => key.startsWith(prefix));
    return name === undefined ? undefined : el[name];
  };
  const isObject = (value) => value !== null && typeof value === 'object';

  const scanIDs = (found, value, path, depth) => {
    if (depth > 5 || found.length > 60 || value === null || value === undefined) return;
    if (typeof value === 'string' || typeof value === 'number') {
      const text = String(value);
      if (/^\d{10,}$/.test(text)) found.push({ path, id: text });
      return;
    }
    if (Array.isArray(value)) {
      value.slice(0, 20).forEach((entry, i) => scanIDs(found, entry, path + '.' + i, depth + 1));
      return;
    }
    if (typeof value === 'object') {
      let keys = [];
      try { keys = Object.keys(value).slice(0, 40); } catch (e) { keys = []; }
      for (const key of keys) {
        if (key === 'options' || key === 'ref' || key === '_owner') continue;
        let inner;
        try { inner = value[key]; } catch (e) { inner = undefined; }
        scanIDs(found, inner, path + '.' + key, depth + 1);
      }
    }
  };

  const pick = (obj, keys) => {
    const out = {};
    for (const key of keys) out[key] = obj[key];
    return out;
  };

  const uploadValues = (el) => {
    const values = [];
    for (const name of Object.getOwnPropertyNames(el)) {
      if (!name.startsWith('__reactProps$')) continue;
      const props = el[name];
      const list = isObject(props) && Array.isArray(props.value) ? props.value : [];
      for (const entry of list) {
        if (!isObject(entry)) continue;
        const info = isObject(entry.completeInfo) ? entry.completeInfo : null;
        values.push({
          keys: Object.keys(entry),
          ...pick(entry, ['status', 'state', 'percent', 'name', 'url', 'uri']),
          completeInfoKeys: info ? Object.keys(info) : [],
          completeInfo: info ? pick(info, ['status', 'uri', 'url', 'success', 'stage']) : null,
        });
      }
    }
    return values;
  };

  const summary = (el) => {
    const found = [];
    [el, ...all('*', el)].slice(0, 60).forEach((node) => {
      const props = ownValueStartingWith(node, '__reactProps$');
      if (props !== undefined) scanIDs(found, props, 'props', 0);
      const fiber = ownValueStartingWith(node, '__reactFiber$');
      if (isObject(fiber)) scanIDs(found, fiber.memoizedProps, 'fiber.props', 0);
    });
    const wrapper = el.closest('.arco-select-option-wrapper');
    const out = { uploadValues: uploadValues(el) };
    if ('value' in el) out.value = el.value;
    if (wrapper) out.wrapper = wrapper.outerHTML.slice(0, 8000);
    out.html = el.outerHTML.slice(0, 5000);
    out.id = el.id;
    out.text = renderedText(el).trim().slice(0, 240);
    out.values = found;
    return out;
  };

  const snapshot = {
    names: all('input[id$="_name"]').map((input) => ({ id: input.id, value: input.value })),
  };
  const problem = window.hvUploader && window.hvUploader.problem;
  if (typeof problem === 'string') snapshot.problem = problem;
  snapshot.modals = all('.arco-modal').filter(isRendered).map((m) => ({ text: renderedText(m), html: m.outerHTML.slice(0, 20000) }));
  snapshot.covers = all('[id$="_coverImage_input"]').map(summary);
  snapshot.fields = all('[id$="_lyricist_id_list"], [id$="_composer_id_list"], [id$="_singer_id_list"]').map(summary);
  snapshot.options = all('.arco-select-option').filter(isRendered).map(summary);
  return JSON.stringify(snapshot);
})()
