// The finished-works rows: one {id, state, title} per table row that shows exactly one work ID and
// exactly one state cell (the title is the row's first cell); other rows yield nothing.
[...document.querySelectorAll('tr')].flatMap((row) => {
  const ids = [...(row.innerText || '').matchAll(/作品\s*ID\s*[：:]\s*(\d{10,})(?!\d)/gi)].map((m) => m[1]);
  const states = [...row.querySelectorAll('td')]
    .map((cell) => (cell.innerText || '').trim())
    .filter((text) => /^(待授权|审核中|已上架|未通过|已下架)$/.test(text));
  const first = row.querySelector('td');
  const title = first ? (first.innerText || '').trim() : '';
  return ids.length === 1 && states.length === 1 ? [{ id: ids[0], state: states[0], title }] : [];
})
