// Walks every page of the creator site's artist list and answers one JSON text:
// {account, loggedIn, musicians: [{id, name, profileURL, avatarURL}], total, pages, complete, error}.
// Takes no arguments.
(async () => {
  const clean = (value) => String(value ?? '').replace(/\s+/g, ' ').trim();
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const classOf = (el) => String(el.getAttribute('class') ?? '');

  if (!location.pathname.endsWith('/account/artist')) {
    return JSON.stringify({ complete: false, error: '请先打开当前账号的官网音乐人资料页' });
  }

  const merge = (map, entry) => {
    if (!entry.name || !/^\d{10,}$/.test(entry.id)) return;
    map.set(entry.id, entry); // a later entry keeps the place of the first one
  };

  const readPage = () => {
    const found = new Map();
    for (const img of document.querySelectorAll('img[alt]')) {
      const name = clean(img.getAttribute('alt'));
      if (!name) continue;
      let el = img.parentElement;
      for (let level = 0; el && level < 9; level += 1, el = el.parentElement) {
        const matches = [...String(el.textContent ?? '').matchAll(/艺人\s*ID\s*[:：]\s*(\d+)/gi)];
        if (matches.length === 1) {
          merge(found, { id: matches[0][1], name, profileURL: '', avatarURL: img.getAttribute('src') ? img.src : '' });
          break;
        }
        if (matches.length > 1) break;
      }
    }
    for (const link of document.querySelectorAll('a[href*="music-author/"]')) {
      const href = link.getAttribute('href');
      const id = (href.split('music-author/')[1] ?? '').match(/^\d*/)[0];
      const image = link.querySelector('img');
      merge(found, {
        id,
        name: clean(link.textContent),
        profileURL: link.href,
        avatarURL: image && image.getAttribute('src') ? image.src : '',
      });
    }
    return found;
  };
  const signatureOf = (page) => [...page.keys()].sort().join(',');

  const pager = () =>
    document.querySelector('.arco-pagination') ?? document.querySelector('[class*="pagination"]');
  const pageButtons = (p) =>
    p ? [...p.querySelectorAll('[class*="pagination-item"]')].filter((el) => /^\d+$/.test(clean(el.textContent))) : [];
  const activePage = (p) => {
    if (!p) return '';
    const el = p.querySelector('[class*="item-active"], [aria-current="page"]');
    return el ? clean(el.textContent) : '';
  };
  const announcedTotal = (p) => {
    const match = p ? clean(p.textContent).match(/共\s*(\d+)\s*条/) : null;
    return match ? Number(match[1]) : 0;
  };
  const waitForChange = async (from) => {
    for (let i = 0; i < 80; i += 1) {
      await sleep(100);
      const signature = signatureOf(readPage());
      if (signature && signature !== from) {
        await sleep(350);
        return true;
      }
    }
    return false;
  };

  for (let i = 0; i < 80 && readPage().size === 0; i += 1) await sleep(100);
  const total = announcedTotal(pager());
  let error = '';

  const first = pageButtons(pager()).find((el) => clean(el.textContent) === '1');
  if (first && activePage(pager()) !== '1') {
    const before = signatureOf(readPage());
    first.click();
    if (!(await waitForChange(before))) error = '切换第一页超时';
  }

  const collected = new Map();
  const seen = new Set();
  let pages = 0;
  while (!error && pages < 100) {
    const page = readPage();
    const signature = signatureOf(page);
    if (page.size === 0 || seen.has(signature)) {
      error = '分页内容未更新';
      break;
    }
    seen.add(signature);
    pages += 1;
    for (const entry of page.values()) merge(collected, entry);
    if (total > 0 && collected.size >= total) break;
    const p = pager();
    const next = p
      ? [...p.querySelectorAll('*')].find(
          (el) =>
            el.classList.contains('arco-pagination-item-next') ||
            classOf(el).includes('pagination-item-next') ||
            el.getAttribute('aria-label') === 'Next' ||
            el.getAttribute('aria-label') === '下一页')
      : null;
    if (
      !next ||
      next.classList.contains('arco-pagination-item-disabled') ||
      next.getAttribute('aria-disabled') === 'true' ||
      next.hasAttribute('disabled')
    )
      break;
    next.click();
    if (!(await waitForChange(signature))) {
      error = '切换下一页超时';
      break;
    }
  }

  if (total > 0 && collected.size !== total && !error) error = '采集数量与官网总数不一致';
  if (pages >= 100 && (total === 0 || collected.size < total)) error = '分页数量超过安全上限';

  const nickname = [...document.querySelectorAll('[class]')].find((el) => {
    const c = classOf(el);
    if (/user-name|userName|account-name|avatar-name/.test(c)) return true;
    return c.includes('name') && !!el.parentElement && !!el.parentElement.closest('[class*="sidebar"], [class*="sider"]');
  });
  const musicians = [...collected.values()];
  return JSON.stringify({
    account: nickname ? clean(nickname.textContent) : '',
    loggedIn: musicians.length > 0,
    musicians,
    total: total || musicians.length,
    pages,
    complete: !error && musicians.length > 0,
    error,
  });
})()
