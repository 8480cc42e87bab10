// The creator site's pages as the stand-in shows them: one script for every page, chosen by path.
// The scenario is read once at load; everything the page receives is posted back to the stand-in.
(() => {
'use strict';

const S = (() => {
  try {
    const x = new XMLHttpRequest();
    x.open('GET', '/__standin/scenario', false);
    x.send();
    return JSON.parse(x.responseText || '{}') || {};
  } catch (e) {
    return {};
  }
})();
const KEY = Math.random().toString(36).slice(2, 10);
const PROPS = '__reactProps$' + KEY;
const FIBER = '__reactFiber$' + KEY;
const PAGE = Math.random().toString(36).slice(2, 12);
const num = (v, d) => (typeof v === 'number' ? v : d);
const later = (ms, fn) => setTimeout(fn, ms);

function getJSON(path) {
  try {
    const x = new XMLHttpRequest();
    x.open('GET', '/__standin/' + path, false);
    x.send();
    return JSON.parse(x.responseText || 'null');
  } catch (e) {
    return null;
  }
}
function post(path, body) {
  return fetch('/__standin/' + path, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body), keepalive: true,
  }).then(r => r.json()).catch(() => null);
}
// Also kept in the page, so a probe can read at once what a press did (the state hears of it later).
function log(type, data) {
  (window.__standinLog = window.__standinLog || []).push(type);
  post('event', Object.assign({ type, page: location.pathname, pageId: PAGE }, data || {}));
}

function h(tag, attrs, ...kids) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === undefined || v === null || v === false) continue;
    if (k === 'text') el.textContent = v;
    else if (k === 'class') el.className = v;
    else if (k.startsWith('on')) el.addEventListener(k.slice(2), v);
    else el.setAttribute(k, v === true ? '' : v);
  }
  for (const kid of kids.flat()) if (kid !== null && kid !== undefined && kid !== false) el.append(kid);
  return el;
}
function modal(title, body, buttons, extraClass) {
  const box = h('div', { class: 'arco-modal' + (extraClass ? ' ' + extraClass : ''), role: 'dialog' },
    h('div', { class: 'arco-modal-header', text: title }), h('div', { class: 'arco-modal-content' }, body),
    h('div', { class: 'arco-modal-footer' }, buttons));
  const wrapper = h('div', { class: 'arco-modal-wrapper' }, h('div', { class: 'arco-modal-mask' }), box);
  document.body.append(wrapper);
  return wrapper;
}
function notice(text, ms, kind) {
  const k = kind || S.noticeKind || 'message';
  const item = k === 'notification'
    ? h('div', { class: 'arco-notification arco-notification-error', text })
    : k === 'alert' ? h('div', { class: 'site-alert', role: 'alert', text })
    : h('div', { class: 'arco-message arco-message-error', text });
  const wrapper = h('div', { class: 'arco-message-wrapper' }, item);
  document.body.append(wrapper);
  later(ms, () => wrapper.remove());
  log('notice', { text });
}
function popupUnder(anchor, id) {
  const r = anchor.getBoundingClientRect();
  const pop = h('div', { id, class: 'arco-trigger-popup arco-select-popup' });
  pop.style.left = (r.left + window.scrollX) + 'px';
  pop.style.top = (r.bottom + window.scrollY + 4) + 'px';
  document.body.append(pop);
  return pop;
}
// A drop-down renders its popup outside the field and closes it on a press anywhere else.
function closeOnOutside(getPopup, inside, onClose) {
  document.addEventListener('mousedown', e => {
    const pop = getPopup();
    if (pop && !pop.contains(e.target) && !inside.contains(e.target)) onClose();
  }, true);
}

const defaultArtists = () => {
  const names = ['林晚星', '周以南', '沈知夏', '陆青山', '顾念安', '许清欢', '江映月', '苏木白', '叶子衿', '程远舟',
                 '白露', '秦川', '唐糖', '温言', '夏至', '安歌', '季风', '南乔', '北辰', '洛书'];
  return names.map((name, i) => ({ id: String(7100000000100 + i), name }));
};
const artists = () => (Array.isArray(S.artists) ? S.artists : defaultArtists());
const SELF_ID = String(S.selfId || '7100000000001');
const SELF_NAME = S.selfName || '澜禾演示';

// ---------------------------------------------------------------- shell
function shell(title) {
  document.title = title;
  const main = h('div', { class: 'site-main' });
  document.body.append(
    h('div', { class: 'site-header' }, h('span', { class: 'site-logo', text: '番茄音乐人 · 创作者平台' })),
    h('div', { class: 'site-body' },
      h('div', { class: 'site-sider' },
        S.nickname === '' ? null : h('div', { class: 'user-name', text: S.nickname || '澜禾音乐人' }),
        h('div', { class: 'menu', text: '作品管理' })),
      main));
  return main;
}

function loginRequired() {
  if (window.__standinLoginRequired || S.login === 'expired') {
    log('login-redirect', { from: location.pathname });
    location.replace('/passport/web/login?next=' + encodeURIComponent(location.pathname));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- upload page
function uploadPage() {
  const main = shell('上传作品');
  const loading = h('div', { class: 'page-loading', text: '加载中…' });
  main.append(loading);
  later(num(S.formDelayMs, 600), () => { loading.remove(); buildForm(main); });
}

function buildForm(main) {
  const form = h('div', { class: 'upload-form arco-form' });
  const rowsBox = h('div', { class: 'song-rows' });
  const rows = [];
  let popSeq = 0;
  let fileSeq = 0;
  let submissions = 0;
  const failsLeft = Object.assign({}, S.uploadFail || {});
  const neverOpens = new Set(S.neverOpens || []);
  const holder = S.propsHolder || 'field';

  const sync = row => post('row', Object.assign({ form: PAGE, row: row.n }, row.state));

  function setProps(el, props) {
    if (holder === 'fiber') el[FIBER] = { memoizedProps: props, stateNode: el };
    else el[PROPS] = props;
  }

  function formItem(label, control) {
    return h('div', { class: 'arco-form-item' }, h('label', { class: 'arco-form-item-label', text: label }),
      h('div', { class: 'arco-form-item-wrapper' }, control));
  }

  function sendFile(row, slot, file) {
    const q = 'form=' + encodeURIComponent(PAGE) + '&row=' + row.n + '&slot=' + encodeURIComponent(slot) + '&name=' + encodeURIComponent(file.name);
    return fetch('/__standin/file?' + q, { method: 'POST', body: file }).then(r => r.json()).catch(() => null);
  }

  // The file input of a control: inside it (input mode) or made at the press, outside the slot (chooser mode).
  function fileControl(kind, cls, label, accept, onFile) {
    const mode = (S.slotModes && S.slotModes[kind]) || S.slotMode || 'input';
    let presses = 0;
    const control = h('div', { class: cls }, h('span', { class: 'upload-hint', text: label }));
    let input = null;
    if (mode === 'input') {
      input = h('input', { type: 'file', accept, style: 'display:none' });
      input.addEventListener('change', () => { if (input.files[0]) onFile(input.files[0]); input.value = ''; });
      control.append(input);
    }
    control.addEventListener('click', e => {
      if (input && e.target === input) return;
      // The framework handles events at its root: a control it has replaced answers nothing.
      if (!control.isConnected) return;
      ++presses;
      log('slot-press', { kind });
      if (neverOpens.has(kind)) return;
      if (S.firstClickNoop && presses === 1) return;
      if (input) { input.click(); return; }
      const outside = h('input', { type: 'file', accept, style: 'display:none', class: 'upload-chooser' });
      outside.addEventListener('change', () => { if (outside.files[0]) onFile(outside.files[0]); outside.remove(); });
      document.body.append(outside);
      outside.click();
    });
    return control;
  }

  function mountControl(slot, make) {
    const put = () => {
      const old = slot.querySelector('.upload-input-container, .image-upload-input-btn');
      const fresh = make();
      if (old) old.replaceWith(fresh); else slot.append(fresh);
    };
    if (S.lateControlMs) later(S.lateControlMs, put); else put();
    slot.__remount = () => { if (slot.querySelector('.upload-input-container, .image-upload-input-btn')) put(); };
  }

  function textSlot(row, kind) {
    const field = kind === 'audio' ? 'songFile' : 'lyricFile';
    const slot = h('div', { id: row.id(field), class: 'upload-slot' });
    const accept = kind === 'audio' ? '.mp3,.wav,audio/*' : '.txt,.lrc,text/plain';
    const label = kind === 'audio' ? '点击上传音频' : '点击上传歌词';
    const make = () => fileControl(kind, 'upload-input-container', label, accept, file => take(file));
    function take(file) {
      // A site that drops the chosen file: the slot stays as it was.
      if (S.ignoresFiles && S.ignoresFiles[kind]) { log('file-ignored', { kind, row: row.n }); return; }
      log('file', { kind, row: row.n, name: file.name });
      slot.replaceChildren(h('span', { class: 'arco-spin arco-spin-loading' }), h('span', { text: '上传中' }));
      const sent = sendFile(row, kind, file);
      later(num(S.uploadMs, 500), () => sent.then(() => {
        if (failsLeft[kind] > 0) {
          --failsLeft[kind];
          slot.replaceChildren(h('span', { class: 'upload-error', text: '上传失败' }));
          mountControl(slot, make);
          return;
        }
        row.state.files[kind] = file.name;
        sync(row);
        slot.replaceChildren(h('span', { class: 'file-name', text: file.name }));
        slot.append(fileControl(kind, 'upload-input-container', '重新上传', accept, f => take(f)));
      }));
    }
    mountControl(slot, make);
    return slot;
  }

  function coverSlot(row) {
    const slot = h('div', { id: row.id('coverImage_input'), class: 'image-upload-wrapper' });
    slot[PROPS] = { value: [] };
    const make = () => fileControl('cover', 'image-upload-input-btn', '上传封面', 'image/*', file => crop(file));
    function crop(file) {
      log('file', { kind: 'cover', row: row.n, name: file.name });
      const size = num(S.cropImageSize, 1440);
      const img = h('img', { class: 'crop-image', alt: '', src: '/__standin/image?size=' + size + '&delay=' + num(S.cropImageDelayMs, 600) + '&n=' + (++fileSeq) });
      const ok = h('button', { class: 'arco-btn arco-btn-primary arco-btn-loading', type: 'button' }, h('span', { text: '确定' }));
      const cancel = h('button', { class: 'arco-btn', type: 'button', text: '取消' });
      const wrapper = modal('裁剪封面', img, [cancel, ok], 'crop-modal');
      let loaded = false;
      if (S.cropHiddenMs) { wrapper.style.display = 'none'; later(S.cropHiddenMs, () => { wrapper.style.display = ''; }); }
      img.addEventListener('load', () => {
        if (S.cropError) notice('封面裁剪异常，请重新上传', 60000);
        later(num(S.confirmLoadingMs, 300), () => { loaded = true; ok.classList.remove('arco-btn-loading'); });
      });
      cancel.addEventListener('click', () => { log('crop-cancel'); wrapper.remove(); });
      ok.addEventListener('click', () => {
        if (!loaded || ok.classList.contains('arco-btn-loading')) { log('crop-confirm-ignored', { row: row.n }); return; }
        log('crop-confirm', { row: row.n, width: img.naturalWidth });
        ok.classList.add('arco-btn-loading');
        later(300, () => {
          if (S.cropError) { ok.classList.remove('arco-btn-loading'); return; }
          wrapper.remove();
          upload(file, img.naturalWidth);
        });
      });
    }
    function upload(file, width) {
      slot[PROPS] = { value: [{ status: 'uploading', percent: 30 }] };
      slot.replaceChildren(h('span', { class: 'arco-spin arco-spin-loading' }), h('span', { text: '上传中' }));
      const sent = sendFile(row, 'cover', file);
      later(num(S.uploadMs, 500), () => sent.then(() => {
        if (S.coverFail) {
          slot[PROPS] = { value: [{ status: 'error', percent: 0 }] };
          slot.replaceChildren(h('span', { class: 'upload-error', text: '上传失败' }));
          mountControl(slot, make);
          return;
        }
        const uri = 'tos-cn-i-standin/cover-' + row.n + '-' + (++fileSeq);
        row.state.files.cover = file.name;
        row.state.coverCropWidth = width;
        sync(row);
        slot.replaceChildren(h('img', { class: 'cover-preview', alt: '', src: '/__standin/image?size=300&delay=' + num(S.coverPreviewDelayMs, 300) + '&n=' + fileSeq }));
        slot[PROPS] = { value: [{ status: 'success', percent: 100, uri, completeInfo: { stage: 'complete' } }] };
        slot.append(fileControl('cover', 'image-upload-input-btn', '重新上传', 'image/*', f => crop(f)));
      }));
    }
    mountControl(slot, make);
    return slot;
  }

  function tagsOf(ids, names) {
    return ids.map(id => h('span', { class: 'arco-tag', text: names[id] || id }));
  }

  function selfField(row, name) {
    const field = h('div', { id: row.id(name + '_id_list'), class: 'credit-field' });
    const tags = h('span', { class: 'arco-select-view-tags' });
    const input = h('input', { class: 'arco-select-view-input', placeholder: '搜索或选择艺人' });
    const select = h('div', { class: 'arco-select arco-select-multiple', role: 'combobox' }, tags, input);
    const add = h('span', { class: 'add-self-inside' + (S.addSelf === 'disabled' ? ' disabled' : ''), text: '添加自己' });
    field.append(select, add);
    const key = name === 'lyricist' ? 'lyricist' : 'composer';
    const render = () => {
      tags.replaceChildren(...tagsOf(row.state[key], { [SELF_ID]: SELF_NAME }));
      setProps(holder === 'field' ? field : select, { value: row.state[key].slice(), selfInfo: { id: SELF_ID, name: SELF_NAME }, placeholder: '搜索或选择艺人' });
    };
    add.addEventListener('click', () => {
      if (add.classList.contains('disabled')) { log('add-self-ignored', { row: row.n, field: key }); return; }
      log('add-self', { row: row.n, field: key });
      later(num(S.addSelfDelayMs, 300), () => { row.state[key] = [SELF_ID]; render(); sync(row); });
    });
    render();
    return field;
  }

  function optionFor(o) {
    const lines = [h('div', { class: 'option-name', text: o.name })];
    const idIn = o.idIn || 'text';
    if (idIn === 'text') lines.push(h('div', { class: 'option-id', text: '艺人 ID：' + o.id }));
    else lines.push(h('div', { class: 'option-fans', text: '粉丝 ' + (o.fans || 12) }));
    if (idIn === 'link') lines.push(h('a', { href: '/music-author/' + o.id, target: '_blank', text: '主页' }));
    const option = h('span', { class: 'arco-select-option' }, lines);
    if (idIn === 'props') option[PROPS] = { artist: { id: o.id, name: o.name } };
    if (idIn === 'childProps') option[PROPS] = { children: { props: { artist: { id: o.id, name: o.name } } } };
    return option;
  }

  function singerField(row) {
    const field = h('div', { id: row.id('singer_id_list'), class: 'credit-field' });
    const popId = 'pop' + (++popSeq);
    const tags = h('span', { class: 'arco-select-view-tags' });
    const input = h('input', { class: 'arco-select-view-input', placeholder: '搜索或选择艺人', 'aria-controls': popId });
    const select = h('div', { class: 'arco-select arco-select-multiple', role: 'combobox' }, tags, input);
    field.append(select);
    const names = {};
    let popup = null;
    let timer = 0;
    const render = () => {
      tags.replaceChildren(...tagsOf(row.state.singer, names));
      setProps(holder === 'field' ? field : select, { value: row.state.singer.slice(), placeholder: '搜索或选择艺人' });
    };
    const close = () => { if (popup) { popup.remove(); popup = null; } };
    closeOnOutside(() => popup, field, close);
    const add = o => {
      if (!row.state.singer.includes(o.id)) row.state.singer.push(o.id);
      names[o.id] = o.name;
      render();
      sync(row);
    };
    const tick = (o, wrapper) => {
      log('singer-tick', { row: row.n, id: o.id, name: o.name });
      wrapper.querySelector('.arco-checkbox')?.classList.add('arco-checkbox-checked');
      if (S.artistDetail) {
        const confirm = h('button', { class: 'arco-btn arco-btn-primary', type: 'button', text: '确认选择', disabled: S.artistDetail === 'disabled' });
        const dialog = modal('艺人详情', h('div', { text: o.name + '\n艺人 ID：' + o.id }), [confirm]);
        confirm.addEventListener('click', () => { log('artist-confirm', { id: o.id }); dialog.remove(); later(num(S.tickDelayMs, 300), () => add(o)); });
        return;
      }
      later(num(S.tickDelayMs, 300), () => add(o));
    };
    const open = query => {
      close();
      const q = query.trim();
      const options = (Array.isArray(S.singerOptions) ? S.singerOptions : artists()).filter(o => !q || o.name.includes(q));
      popup = popupUnder(select, popId);
      const inner = h('div', { class: 'arco-select-popup-inner' });
      for (const o of options) {
        const wrapper = h('div', { class: 'arco-select-option-wrapper' });
        if (o.checkbox !== false) {
          const box = h('input', { type: 'checkbox', class: 'arco-checkbox-target' });
          const mask = h('span', { class: 'arco-checkbox-mask' });
          const onTick = e => { e.preventDefault(); e.stopPropagation(); tick(o, wrapper); };
          mask.addEventListener('click', onTick);
          box.addEventListener('click', onTick);
          wrapper.append(h('span', { class: 'arco-checkbox' }, box, mask));
        }
        wrapper.append(optionFor(o));
        inner.append(wrapper);
      }
      popup.append(inner);
    };
    input.addEventListener('input', () => {
      clearTimeout(timer);
      timer = later(num(S.popupDelayMs, 300), () => open(input.value));
    });
    render();
    return field;
  }

  function producerField(row) {
    const tags = h('span', { class: 'arco-input-tag-tags' });
    const input = h('input', { class: 'arco-input-tag-input', placeholder: '输入制作人' });
    const box = h('div', { class: 'arco-input-tag' }, tags, input);
    input.addEventListener('keydown', e => {
      if (e.key !== 'Enter') return;
      const value = input.value;
      if (!value.trim()) return;
      later(num(S.producerDelayMs, 80), () => {
        tags.append(h('span', { class: 'arco-tag', text: value }));
        row.state.producers.push(value);
        input.value = '';
        sync(row);
      });
    });
    return h('div', { id: row.id('producers'), class: 'producer-field' }, box);
  }

  function aiField(row) {
    const group = h('div', { id: row.id('ai_usage_type'), class: 'arco-radio-group' });
    for (const label of ['是', '否']) {
      const el = h('label', { class: 'arco-radio' }, h('input', { type: 'radio', name: 'ai-' + row.n, value: label }), h('span', { text: label }));
      el.addEventListener('click', e => {
        e.preventDefault();
        log('ai-choice', { row: row.n, value: label });
        if (S.aiNever) return;
        later(num(S.aiDelayMs, 40), () => {
          for (const other of group.querySelectorAll('.arco-radio')) other.classList.toggle('arco-radio-checked', other === el);
          row.state.ai = label;
          sync(row);
        });
      });
      group.append(el);
    }
    return group;
  }

  function addRow(n) {
    const row = { n, state: { title: '', lyricist: [], composer: [], singer: [], producers: [], ai: '', files: {} } };
    row.id = field => (S.noIds ? null : 'songs_' + n + '_' + field);
    const title = h('input', { id: row.id('name'), class: 'arco-input', placeholder: '请输入作品名称', maxlength: '50' });
    if (S.draftTitle && rows.length === 0) { title.value = S.draftTitle; row.state.title = S.draftTitle; }
    title.addEventListener('input', () => { row.state.title = title.value; sync(row); });
    row.el = h('div', { class: 'song-row' },
      h('div', { class: 'row-head', text: '歌曲 ' + (rows.length + 1) }),
      formItem('作品名称', title), formItem('音频文件', textSlot(row, 'audio')), formItem('歌词文件', textSlot(row, 'lyric')),
      formItem('封面', coverSlot(row)), formItem('作词', selfField(row, 'lyricist')), formItem('作曲', selfField(row, 'composer')),
      formItem('演唱者', singerField(row)), formItem('制作人', producerField(row)), formItem('是否使用AI', aiField(row)));
    row.title = title;
    rows.push(row);
    rowsBox.append(row.el);
    sync(row);
    return row;
  }

  const initial = Array.isArray(S.rowIds) ? S.rowIds : [...Array(num(S.rows, 1)).keys()];
  for (const n of initial) addRow(n);
  form.append(h('div', { class: 'form-title', text: '多首作品上传' }), rowsBox);
  if (!S.noAddSong) {
    const add = h('div', { class: 'add-song' }, h('span', { text: '点击添加歌曲' }));
    add.addEventListener('click', () => {
      log('press', { button: 'add-song' });
      later(num(S.addSongDelayMs, 500), () => addRow(Math.max(-1, ...rows.map(r => r.n)) + 1));
    });
    form.append(add);
  }

  const next = h('button', { class: 'arco-btn arco-btn-primary next-btn', type: 'button' }, h('span', { text: '下一步' }));
  if (S.next === 'disabled-attr') next.disabled = true;
  if (S.next === 'disabled-class') next.classList.add('arco-btn-disabled');
  if (S.next !== 'missing') form.append(h('div', { class: 'form-footer' }, next));
  main.append(form);
  // coveringDialog: a site notice over the whole form that stays until it is closed.
  if (S.coveringDialog) {
    const close = h('button', { class: 'arco-btn arco-btn-primary', type: 'button', text: '知道了' });
    const wrapper = modal('温馨提示', h('div', { text: '上传前请确认作品信息真实有效' }), [close], 'notice-modal');
    close.addEventListener('click', () => { log('press', { button: 'notice-close' }); wrapper.remove(); });
  }

  function validationMessage(text) {
    const first = rows[0];
    const item = first ? first.el.querySelector('#' + CSS.escape(first.id('singer_id_list') || '')) : null;
    const host = (item && item.closest('.arco-form-item')) || form;
    host.append(h('div', { class: 'arco-form-item-message', text }));
    log('validation', { text });
  }
  function invalidRow() {
    for (const r of rows) {
      const s = r.state;
      if (!s.title.trim()) return '作品名称不能为空';
      if (!s.files.audio) return '音频文件不能为空';
      if (!s.files.lyric) return '歌词文件不能为空';
      if (!s.files.cover) return '封面不能为空';
      if (!s.lyricist.length || !s.composer.length) return '请选择词曲作者';
      if (!s.singer.length) return '请选择演唱者';
      if (!s.ai) return '请选择是否使用AI';
    }
    return '';
  }

  next.addEventListener('click', () => {
    if (next.classList.contains('arco-btn-disabled')) { log('press-ignored', { button: 'next' }); return; }
    log('press', { button: 'next' });
    for (const m of form.querySelectorAll('.arco-form-item-message')) m.remove();
    const invalid = S.validation || (S.validateRows === false ? '' : invalidRow());
    if (invalid) { later(200, () => validationMessage(invalid)); return; }
    if (S.confirmModal === false) { later(300, submit); return; }
    later(num(S.confirmDelayMs, 400), () => {
      const ok = h('button', { class: 'arco-btn arco-btn-primary', type: 'button', text: '确认上传' });
      const cancel = h('button', { class: 'arco-btn', type: 'button', text: '取消' });
      const dialog = modal('确认上传', h('div', { text: '共 ' + rows.length + ' 首作品，提交后进入授权' }), [cancel, ok]);
      cancel.addEventListener('click', () => { log('press', { button: 'confirm-cancel' }); dialog.remove(); });
      ok.addEventListener('click', () => { log('confirm', { button: 'confirm-upload' }); dialog.remove(); submit(); });
    });
  });

  function submit() {
    ++submissions;
    if (submissions <= num(S.notices, 0)) {
      later(300, () => notice(S.noticeText || '网络异常，请稍后重试', num(S.noticeMs, 3000)));
      return;
    }
    if (S.silence) { log('silence'); return; }
    form.remove();
    const waiting = h('div', { class: 'page-loading', text: '正在提交…' });
    main.append(waiting);
    post('submit', { form: PAGE, rows: rows.map(r => Object.assign({ row: r.n }, r.state)) }).then(batch => {
      later(num(S.authDelayMs, 1200), () => { waiting.remove(); authorization(main, batch || { works: [] }); });
    });
  }
}

// ---------------------------------------------------------------- authorization and contract
function selectField(placeholder, cls, options, onChoice) {
  const view = h('span', { class: 'arco-select-view-value' });
  const input = h('input', { class: 'arco-select-view-input', placeholder, readonly: true });
  const select = h('div', { class: 'arco-select ' + cls }, view, input);
  let popup = null;
  const close = () => { if (popup) { popup.style.display = 'none'; } };
  closeOnOutside(() => (popup && popup.style.display !== 'none' ? popup : null), select, close);
  const open = () => {
    later(num(S.selectDelayMs, 150), () => {
      if (popup) popup.remove();
      popup = popupUnder(select, 'select-' + Math.random().toString(36).slice(2, 8));
      const inner = h('div', { class: 'arco-select-popup-inner' });
      for (const o of options()) {
        const option = h('div', { class: 'arco-select-option' + (o.disabled ? ' arco-select-option-disabled' : ''), text: o.label });
        if (o.disabled) option.setAttribute('aria-disabled', 'true');
        option.addEventListener('click', () => {
          if (o.disabled) return;
          popup.style.display = 'none';
          later(80, () => { if (onChoice(o) !== false) view.textContent = o.label; });
        });
        inner.append(option);
      }
      popup.append(inner);
    });
  };
  input.addEventListener('click', open);
  return { select, view };
}

function authorization(main, batch) {
  const works = batch.works || [];
  const chosen = { mode: '', identity: '', company: '' };
  const view = h('div', { class: 'auth-page' });
  const left = h('div', { class: 'auth-left' });
  const cards = [['exclusive', '独家授权', '全平台独家发行，收益分成更高'], ['nonexclusive', '非独家授权', '保留在其他平台发行的权利']]
    .map(([mode, title, desc]) => {
      const card = h('div', { class: 'auth-type-card' }, h('div', { class: 'card-title', text: title }), h('div', { class: 'card-desc', text: desc }));
      card.addEventListener('click', () => {
        log('choice', { what: 'mode', value: mode, batch: batch.id });
        chosen.mode = mode;
        for (const c of view.querySelectorAll('.auth-type-card')) c.classList.toggle('active', c === card);
      });
      return card;
    });
  const identityLabels = { '个人': 'personal', '个体工商户': 'soleproprietor', '企业': 'company' };
  const companyItem = h('div', { class: 'arco-form-item company-item', style: 'display:none' });
  const identity = selectField('请选择签约身份', 'identity-select',
    () => [{ label: '个人' }, { label: '个体工商户' }, { label: S.identity === 'company-uncertified' ? '企业（未认证）' : '企业' }],
    o => {
      log('choice', { what: 'identity', value: o.label, batch: batch.id });
      if (!identityLabels[o.label]) { notice('该签约身份尚未认证', 2000); return false; }
      chosen.identity = identityLabels[o.label];
      chosen.company = '';
      companyItem.style.display = chosen.identity === 'company' ? '' : 'none';
      return true;
    });
  const companies = () => {
    const disabled = new Set(S.disabledCompanies || []);
    return (S.companies || ['澜禾文化传媒有限公司']).map(label => ({ label, disabled: disabled.has(label) }));
  };
  const company = selectField('请选择公司主体', 'company-select', companies, o => {
    log('choice', { what: 'company', value: o.label, batch: batch.id });
    chosen.company = o.label;
  });
  companyItem.append(h('label', { class: 'arco-form-item-label', text: '公司主体' }), company.select);
  const next = h('button', { class: 'arco-btn arco-btn-primary', type: 'button', text: '下一步', disabled: S.contractNext === 'disabled' });
  left.append(h('h2', { text: '选择签约模式' }), h('div', { class: 'auth-types' }, cards),
    h('div', { class: 'arco-form-item' }, h('label', { class: 'arco-form-item-label', text: '签约身份' }), identity.select),
    companyItem, h('div', { class: 'form-footer' }, next));
  const right = h('div', { class: 'auth-right' }, h('div', { class: 'auth-right-title', text: '录音授权比例：100%' }));
  for (const w of works) {
    const title = (S.authTitles && S.authTitles[works.indexOf(w)]) || w.title;
    const ids = [w.id].concat(S.authIds === 2 ? [String(Number(w.id.slice(-6)) + 1).padStart(10, '8')] : []);
    right.append(h('div', { class: 'auth-right-item' }, h('div', { class: 'song-name', text: title }),
      ids.map(id => h('div', { class: 'work-id', text: '作品 ID：' + id })), h('div', { class: 'ratio', text: '录音授权比例 100%' })));
  }
  view.append(left, right);
  main.append(view);
  log('authorization', { batch: batch.id, works: works.map(w => w.id) });

  next.addEventListener('click', () => {
    log('press', { button: 'contract-next', batch: batch.id, mode: chosen.mode, identity: chosen.identity, company: chosen.company });
    if (!chosen.mode || !chosen.identity || (chosen.identity === 'company' && !chosen.company)) {
      left.append(h('div', { class: 'arco-form-item-message', text: '请选择签约模式和签约身份' }));
      return;
    }
    const preview = () => later(num(S.previewDelayMs, 600), () => contract(main, view, batch, Object.assign({}, chosen)));
    if (!S.syncModal) { preview(); return; }
    later(300, () => {
      const cancel = h('button', { class: 'arco-btn', type: 'button', text: '取消' });
      const ok = h('button', { class: 'arco-btn arco-btn-primary', type: 'button', text: '确定' });
      const dialog = modal('提示', h('div', { text: '是否同步发布至番茄畅听？' }), [cancel, ok]);
      cancel.addEventListener('click', () => { log('press', { button: 'sync-cancel' }); dialog.remove(); preview(); });
      ok.addEventListener('click', () => { log('press', { button: 'sync-ok' }); dialog.remove(); preview(); });
    });
  });
}

function contract(main, authView, batch, chosen) {
  authView.remove();
  const labels = { personal: '个人', soleproprietor: '个体工商户', company: '企业' };
  const box = h('div', { class: 'contract-preview' }, h('h2', { text: '合同预览' }),
    h('div', { class: 'contract-terms', text: '授权方式：' + (chosen.mode === 'exclusive' ? '独家授权' : '非独家授权') +
      '；签约身份：' + labels[chosen.identity] + (chosen.company ? '（' + chosen.company + '）' : '') }),
    h('div', { class: 'contract-songs', text: '作品：' + (batch.works || []).map(w => w.title).join('、') }));
  main.append(box);
  if (S.sign === 'never') return;
  const sign = h('button', { class: 'arco-btn arco-btn-primary', type: 'button', text: '确认签署', disabled: S.sign === 'disabled' });
  box.append(h('div', { class: 'form-footer' }, sign));
  sign.addEventListener('click', () => {
    log('sign', { batch: batch.id, mode: chosen.mode, identity: chosen.identity, company: chosen.company });
    sign.remove();
    post('sign', { batch: batch.id, mode: chosen.mode, identity: chosen.identity, company: chosen.company });
    later(num(S.signDelayMs, 800), () => {
      const esign = location.protocol + '//' + (S.esignHost || 'esign.test') + (location.port ? ':' + location.port : '') + '/v2/open/sign/' + encodeURIComponent(batch.id || 'flow');
      if (S.signOutcome === 'ready') {
        const go = h('button', { class: 'arco-btn arco-btn-primary', type: 'button', text: '跳转授权' });
        go.addEventListener('click', () => { log('press', { button: 'continue-signing', batch: batch.id }); window.open(esign, '_blank'); });
        box.append(h('div', { class: 'sign-state', text: '已跳转签约页，请在新页面完成签署' }), go);
      } else {
        box.append(h('button', { class: 'arco-btn arco-btn-loading', type: 'button', text: '合同生成中' }));
      }
      if (S.esign !== false) window.open(esign, '_blank');
    });
  });
}

// ---------------------------------------------------------------- works list
function worksPage() {
  const main = shell('成品发行');
  later(num(S.worksDelayMs, 500), () => {
    const hidden = new Set(S.hideWorks || []);
    const works = (getJSON('works') || []).filter(w => !hidden.has(w.id)).concat(S.works || []);
    const body = h('tbody', {});
    for (const w of works) {
      const ids = w.ids || [w.id];
      const states = w.states || [w.state];
      const icon = h('span', { class: 'icon-general' + (w.icon === 'disable' ? ' icon-disable' : ''), text: '编辑' });
      icon.addEventListener('click', () => {
        if (icon.classList.contains('icon-disable')) return;
        log('press', { button: 'edit', work: ids[0] });
        const batch = getJSON('batch?work=' + encodeURIComponent(ids[0])) || { works: [] };
        later(num(S.editDelayMs, 600), () => { main.replaceChildren(); authorization(main, batch); });
      });
      const tr = h('tr', { class: 'arco-table-tr' }, h('td', { class: 'arco-table-td', text: w.title || '' }),
        h('td', { class: 'arco-table-td' }, ids.map(id => h('div', { text: '作品 ID：' + id }))),
        states.map(s => h('td', { class: 'arco-table-td', text: s })), h('td', { class: 'arco-table-td' }, icon));
      body.append(tr);
      if (w.twice) body.append(tr.cloneNode(true));
    }
    main.append(h('table', { class: 'arco-table' },
      h('thead', {}, h('tr', { class: 'arco-table-tr' }, ['作品', '编号', '状态', '操作'].map(t => h('th', { text: t })))), body));
  });
}

// ---------------------------------------------------------------- artist page
function artistPage() {
  const main = shell('音乐人资料');
  const list = artists();
  const size = num(S.pageSize, 10);
  const pages = Math.max(1, Math.ceil(list.length / size));
  const total = num(S.total, list.length);
  const links = new Set(S.linkIds || []);
  let current = num(S.startPage, 1);
  const box = h('div', { class: 'artist-list' });
  const pager = h('div', { class: 'arco-pagination' });
  const card = a => {
    const name = links.has(a.id) ? h('a', { class: 'profile-link', href: '/music-author/' + a.id, text: a.name }) : h('div', { class: 'artist-name', text: a.name });
    return h('div', { class: 'artist-card' }, h('div', { class: 'avatar' }, h('img', { alt: a.name, src: '/__standin/image?size=48&n=' + a.id })),
      h('div', { class: 'artist-info' }, name, h('div', { class: 'artist-id', text: '艺人ID：' + a.id })));
  };
  const render = () => {
    box.replaceChildren(...list.slice((current - 1) * size, current * size).map(card));
    const items = [];
    for (let p = 1; p <= pages; ++p) {
      const li = h('li', { class: 'arco-pagination-item' + (p === current && S.activeMark !== 'aria' ? ' arco-pagination-item-active' : ''), text: String(p) });
      if (p === current && S.activeMark === 'aria') li.setAttribute('aria-current', 'page');
      li.addEventListener('click', () => go(p));
      items.push(li);
    }
    const nextBtn = h('li', { class: 'arco-pagination-item arco-pagination-item-next', text: '›' });
    if (current >= pages) {
      const by = S.nextDisabledBy || 'class';
      if (by === 'class') nextBtn.classList.add('arco-pagination-item-disabled');
      else if (by === 'aria') nextBtn.setAttribute('aria-disabled', 'true');
      else nextBtn.setAttribute('disabled', '');
    }
    nextBtn.addEventListener('click', () => { if (!S.deadNext && current < pages) go(current + 1); });
    pager.replaceChildren(h('span', { class: 'arco-pagination-total-text', text: '共 ' + total + ' 条' }), h('ul', {}, items, nextBtn));
  };
  const go = p => { log('press', { button: 'page', page: p }); later(num(S.pageDelayMs, 400), () => { current = p; render(); }); };
  later(num(S.artistDelayMs, 400), () => { render(); main.append(h('h2', { text: '我的音乐人' }), box, pager); });
}

// ---------------------------------------------------------------- login and e-sign
function loginPage() {
  document.title = '登录';
  const account = h('input', { class: 'arco-input', name: 'account', placeholder: '请输入手机号' });
  const password = h('input', { class: 'arco-input', name: 'password', type: 'password', placeholder: '请输入密码' });
  const error = h('div', { class: 'login-error' });
  const button = h('button', { class: 'arco-btn arco-btn-primary', type: 'button', text: '登录' });
  button.addEventListener('click', () => {
    post('login', { account: account.value, password: password.value }).then(r => {
      if (!r || !r.ok) { error.textContent = '账号或密码错误'; return; }
      const next = new URLSearchParams(location.search).get('next') || '';
      location.href = next.startsWith('/creator/') ? next : '/creator/music/account/artist';
    });
  });
  document.body.append(h('div', { class: 'login-box' }, h('h2', { text: '番茄音乐人 登录' }), account, password, button, error));
}

function signPage() {
  document.title = '电子签署';
  const step = location.pathname.endsWith('/done') ? '签署完成' : '请核对合同并完成签署';
  const next = h('button', { class: 'arco-btn arco-btn-primary', type: 'button', text: '下一步' });
  next.addEventListener('click', () => { log('press', { button: 'esign-next' }); location.href = '/v2/open/sign/done'; });
  document.body.append(h('div', { class: 'sign-box' }, h('h2', { text: '电子签署' }), h('div', { text: step }), next));
}

function homePage() {
  const main = shell('番茄音乐人');
  main.append(h('div', { text: '欢迎使用番茄音乐人创作者平台' }));
}

// ---------------------------------------------------------------- dispatch
const path = location.pathname;
log('load', { href: location.href });
if (path.startsWith('/v2/open/sign')) { signPage(); return; }
if (path.includes('login')) { loginPage(); return; }
if (loginRequired()) return;
window.addEventListener('scroll', () => {
  if (S.replaceOnScroll) for (const slot of document.querySelectorAll('.upload-slot, .image-upload-wrapper')) slot.__remount?.();
}, { passive: true });
if (path === '/creator/music/finished/ugc/uploadProduct') uploadPage();
else if (path === '/creator/music/finished/ugc') worksPage();
else if (path === '/creator/music/account/artist') artistPage();
else homePage();
})();
