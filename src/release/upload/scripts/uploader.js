// The uploader page script: evaluated whole, as one expression, in the creator site's multi-song
// upload page. It installs window.hvUploader and yields true. It only reads and clicks what the page
// shows and never sends requests of its own. Arguments reach it as JSON values, never as script text.
(() => {
  const VERSION = 46;
  if (window.hvUploader && window.hvUploader.version === VERSION) return true;

  // Values of the creator site's pages, kept together so they can follow the site.
  const SITE = {
    titlePlaceholder: '作品名称',
    artistPlaceholder: '搜索或选择艺人',
    producerPlaceholder: '输入制作人',
    identityPlaceholder: '请选择签约身份',
    companyPlaceholder: '请选择公司主体',
    rowIDPattern: /songs_(\d+)_/,
    slotFields: { audio: 'songFile', lyric: 'lyricFile', cover: 'coverImage_input' },
    uploadControl: '[class*="upload-input-container"], .common-file-upload-wrapper, .image-upload-input-btn',
    fileControl: '[class*="upload-input-container"], .common-file-upload-wrapper',
    coverControl: '.image-upload-input-btn',
    addSongTexts: ['点击添加歌曲', '添加歌曲'],
    identityLabels: { personal: '个人', soleproprietor: '个体工商户', company: '企业' },
    transientPhrases: ['上传失败', '上传异常', '网络异常', '网络错误', '请求超时', '服务繁忙', '系统繁忙',
      '稍后重试', '服务器开小差', '作品信息提交失败'],
    validationPhrases: ['不能为空', '请填写', '请选择', '格式不正确', '不符合', '文件名'],
    chunkListPrefix: '@novel-fe/changting:',
    cropModule: 83703,
    cropExport: 'lh',
  };

  const storage = {
    get(key) { try { return window.sessionStorage.getItem(key); } catch (e) { return null; } },
    set(key, value) { try { window.sessionStorage.setItem(key, value); } catch (e) { /* storage off */ } },
    remove(key) { try { window.sessionStorage.removeItem(key); } catch (e) { /* storage off */ } },
  };

  const elementOf = (node) => (node instanceof Element ? node : (node && node.parentElement) || null);

  // Both listeners see every click, the user's and the script's own, in the capture phase.
  if (window.hvMaterialProofInstalled !== true) {
    document.addEventListener('click', (event) => {
      const target = elementOf(event.target);
      const button = target ? target.closest('button') : null;
      if (!button) return;
      const text = button.textContent || '';
      if (text.includes('下一步') || text.includes('确认上传')) storage.remove('hvMaterialRejectedBatch');
      if (text.includes('确认签署')) storage.remove('hvSignNotClickedBatch');
    }, true);
    window.hvMaterialProofInstalled = true;
  }
  if (window.hvSigningInvalidationInstalled !== true) {
    document.addEventListener('click', (event) => {
      const target = elementOf(event.target);
      if (target && target.closest('.arco-select-option, .auth-type-card')) {
        storage.remove('hvSigningIdentity');
        storage.remove('hvSigningCompany');
      }
    }, true);
    window.hvSigningInvalidationInstalled = true;
  }

  // ---- page model ---------------------------------------------------------------------------

  const nativeValueSetter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const isRendered = (el) => !!el && el.getClientRects().length > 0;
  const textOf = (el) => (el ? (el.innerText !== undefined ? el.innerText : el.textContent) || '' : '');
  const trimmedText = (el) => (el ? (el.textContent || '').trim() : '');
  const all = (selector, root) => Array.from((root || document).querySelectorAll(selector));
  const isDisabled = (el) => !!el && (el.disabled === true || el.hasAttribute('disabled')
    || el.getAttribute('aria-disabled') === 'true' || el.classList.contains('arco-btn-disabled'));
  const bodyText = () => textOf(document.body);
  const within = (el) => [el, ...all('*', el)];

  const titleInputs = () => all('input').filter((input) => (input.getAttribute('placeholder') || '').includes(SITE.titlePlaceholder));
  const idRowOf = (input) => {
    const match = SITE.rowIDPattern.exec(input.id || '');
    return match ? Number(match[1]) : null;
  };

  const songAt = (index) => {
    const inputs = titleInputs();
    const byID = inputs.find((input) => idRowOf(input) === index);
    if (byID) return byID;
    if (inputs.some((input) => idRowOf(input) !== null)) return null;
    return inputs[index] || null;
  };

  const group = (input) => {
    if (!input) return null;
    let remembered = null;
    let node = input.parentElement;
    for (let step = 0; node && step < 30; step += 1, node = node.parentElement) {
      const count = all('input', node).filter((i) => (i.getAttribute('placeholder') || '').includes(SITE.titlePlaceholder)).length;
      if (count > 1) break;
      if (count === 1) remembered = node;
    }
    return remembered;
  };

  const ownValueStartingWith = (el, prefix) => {
    const name = Object.getOwnPropertyNames(el).find((key) => key.startsWith(prefix));
    return name === undefined ? undefined : el[name];
  };
  const isObject = (value) => value !== null && typeof value === 'object';

  const reactPropsOf = (el) => {
    const found = [];
    if (!el) return found;
    const props = ownValueStartingWith(el, '__reactProps$');
    if (isObject(props)) found.push(props);
    const fiber = ownValueStartingWith(el, '__reactFiber$');
    if (isObject(fiber) && isObject(fiber.memoizedProps)) found.push(fiber.memoizedProps);
    return found;
  };

  const hasFileInput = (el) => !!el.querySelector('input[type="file"]');

  const findInput = (index, kind) => {
    const title = songAt(index);
    if (!title) return null;
    const rowGroup = group(title);
    const row = idRowOf(title);
    let panel = null;
    if (row !== null) {
      const prefix = `songs_${row}_`;
      const pattern = kind === 'audio' ? /songfile|audiofile/i : kind === 'lyric' ? /lyricfile/i : /cover|image/i;
      panel = all('[id]').find((el) => el.id.startsWith(prefix) && pattern.test(el.id) && hasFileInput(el)) || null;
    }
    if (!panel && rowGroup) {
      const selector = kind === 'audio' ? '[id*="songfile"], [id*="songFile"], [id*="audioFile"]'
        : kind === 'lyric' ? '[id*="lyricFile"], [id*="lyricfile"]'
          : '.image-upload-wrapper, .image-upload-input-btn';
      panel = all(selector, rowGroup).find(hasFileInput) || null;
    }
    if (panel) return panel.querySelector('input[type="file"]');
    if (kind === 'audio' || kind === 'lyric') return null;
    if (rowGroup) {
      const inGroup = all('input[type="file"]', rowGroup).find((i) => (i.getAttribute('accept') || '').includes('image'));
      if (inGroup) return inGroup;
    }
    const after = all('input[type="file"]').filter((i) => i.closest('.image-upload-input-btn') || (i.getAttribute('accept') || '').includes('image'))
      .find((i) => title.compareDocumentPosition(i) & Node.DOCUMENT_POSITION_FOLLOWING);
    return after || null;
  };

  const slotField = (kind) => (kind === 'audio' ? SITE.slotFields.audio : kind === 'lyric' ? SITE.slotFields.lyric : SITE.slotFields.cover);
  const scope = (index, kind) => document.getElementById(`songs_${index}_${slotField(kind)}`);
  const controlIn = (slot) => {
    if (!slot) return null;
    return slot.matches(SITE.uploadControl) ? slot : slot.querySelector(SITE.uploadControl);
  };
  const classNameOf = (el) => (typeof el.className === 'string' ? el.className : el.getAttribute('class') || '');

  // ---- file side ----------------------------------------------------------------------------

  const api = {
    version: VERSION,

    fileInput(index, kind) { return findInput(index, kind); },

    scope(index, kind) { return scope(index, kind); },

    async uploadRect(index, kind) {
      const fast = api.fastMode === true;
      const attempts = fast ? 200 : 40;
      const wait = fast ? 50 : 250;
      for (let attempt = 0; attempt < attempts; attempt += 1) {
        const target = controlIn(scope(index, kind));
        if (!target) { await pause(wait); continue; }
        target.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
        await pause(wait);
        const again = controlIn(scope(index, kind));
        if (!again || again !== target || !again.isConnected) continue;
        const rect = again.getBoundingClientRect();
        const left = Math.max(rect.left, 0);
        const top = Math.max(rect.top, 0);
        const right = Math.min(rect.right, document.documentElement.clientWidth);
        const bottom = Math.min(rect.bottom, document.documentElement.clientHeight);
        if (right <= left || bottom <= top) continue;
        const x = (left + right) / 2;
        const y = (top + bottom) / 2;
        const hit = document.elementFromPoint(x, y);
        if (!hit || (hit !== again && !again.contains(hit))) {
          api.problem = '上传点击被遮挡：' + (hit ? (classNameOf(hit) || hit.tagName) : '无元素');
          continue;
        }
        api.problem = '';
        return { x, y };
      }
      if (!api.problem) api.problem = '歌曲 ' + (index + 1) + ' 的 ' + kind + ' 上传控件未就绪';
      return null;
    },

    scopeStatus(index, kind, filename) {
      const slot = scope(index, kind);
      if (!slot) return 'missing';
      const text = textOf(slot);
      if (['上传失败', '上传错误', '文件错误'].some((p) => text.includes(p))) return 'failed';
      const isCover = kind !== 'audio' && kind !== 'lyric';
      if (isCover && all('.arco-modal').some((m) => textOf(m).includes('裁剪'))) return 'crop';
      if (text.includes('上传中') || text.includes('正在上传')) return 'uploading';
      const busy = all('*', slot).some((el) => isRendered(el) && (el.classList.contains('arco-spin-loading')
        || el.classList.contains('arco-progress') || el.getAttribute('aria-busy') === 'true'));
      if (busy) return 'uploading';
      if (isCover) {
        const values = [];
        for (const key of Object.getOwnPropertyNames(slot)) {
          if (!key.startsWith('__reactProps$')) continue;
          const props = slot[key];
          if (isObject(props) && Array.isArray(props.value)) values.push(...props.value);
        }
        const v = values.length === 1 ? values[0] : null;
        const accepted = isObject(v) && v.status === 'success' && v.percent === 100
          && typeof v.uri === 'string' && v.uri !== '' && isObject(v.completeInfo) && v.completeInfo.stage === 'complete';
        const image = slot.querySelector('img');
        if (accepted && image && image.complete && image.naturalWidth > 0) return 'done';
        return image ? 'uploading' : 'empty';
      }
      if ((filename && text.includes(filename)) || text.includes('重新上传') || text.includes('上传完成')) return 'done';
      return 'empty';
    },

    openScope(index, kind) {
      const slot = scope(index, kind);
      if (!slot || !slot.isConnected) return false;
      const selector = kind === 'audio' || kind === 'lyric' ? SITE.fileControl : SITE.coverControl;
      const target = slot.matches(selector) ? slot : slot.querySelector(selector) || slot.querySelector('input[type="file"]');
      if (!target || !target.isConnected || target.disabled === true) return false;
      if (target.closest('[aria-disabled="true"], [disabled]')) return false;
      target.click();
      return true;
    },

    confirmCoverCrop() {
      const dialog = all('.arco-modal').find((m) => isRendered(m) && textOf(m).includes('裁剪'));
      if (!dialog) return false;
      const images = all('img', dialog);
      if (images.length === 0 || images.some((img) => !img.complete || img.naturalWidth < 1000 || img.naturalHeight < 1000)) return false;
      const key = images.map((img) => img.currentSrc || img.getAttribute('src') || '').join('|');
      const at = Number(dialog.dataset.hvCropConfirmedAt || 0) || 0;
      if (dialog.dataset.hvCropConfirmed === key && Date.now() - at < 1500) return false;
      const button = all('button', dialog).find((b) => ['确定', '确认', '完成'].includes(trimmedText(b)));
      if (!button || button.disabled || button.getAttribute('aria-disabled') === 'true' || button.classList.contains('arco-btn-loading')) return false;
      dialog.dataset.hvCropConfirmed = key;
      dialog.dataset.hvCropConfirmedAt = String(Date.now());
      button.click();
      return true;
    },

    inspect(index, names, expectedTitle) {
      const title = songAt(index);
      if (!title || title.value.trim() !== expectedTitle) return 'release-title-mismatch';
      for (const kind of ['audio', 'lyric', 'cover']) {
        if (api.scopeStatus(index, kind, (names && names[kind]) || '') !== 'done') return 'waiting-for-platform-upload';
      }
      return 'ready';
    },

    begin(info) {
      incoming = { info, chunks: [] };
      return true;
    },

    part(base64) {
      if (!incoming) return false;
      const binary = atob(base64);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
      incoming.chunks.push(bytes);
      return true;
    },

    commit(index) {
      if (!incoming) return 'no-file';
      const { info, chunks } = incoming;
      const file = new File(chunks, info.name, { type: info.mime });
      const put = (input) => {
        const transfer = new DataTransfer();
        transfer.items.add(file);
        input.files = transfer.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));
      };
      let input = findInput(index, info.kind);
      if (!input) {
        const proto = HTMLInputElement.prototype;
        const savedClick = proto.click;
        const savedPicker = proto.showPicker;
        const replacement = function replacement() {
          if (this.type === 'file') { input = this; put(this); } else savedClick.call(this);
        };
        proto.click = replacement;
        if (savedPicker) proto.showPicker = replacement;
        try { api.openScope(index, info.kind); } finally {
          proto.click = savedClick;
          if (savedPicker) proto.showPicker = savedPicker;
        }
      }
      if (!input) {
        const slot = scope(index, info.kind);
        const target = controlIn(slot) || slot;
        incoming = null;
        if (target) {
          const transfer = new DataTransfer();
          transfer.items.add(file);
          for (const type of ['dragenter', 'dragover', 'drop']) {
            target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
          }
          return 'attached-by-drop';
        }
        const accepts = all('input[type="file"]').slice(0, 8).map((i) => i.getAttribute('accept') || '?');
        return 'file-input-not-found:' + accepts.join('|') + ';scope=';
      }
      if (!input.files || input.files.length === 0) put(input);
      const accepted = input.files && input.files.length === 1 && input.files[0].name === info.name;
      incoming = null;
      return accepted ? 'attached' : 'change-not-accepted';
    },

    prepareCoverCompatibility(dataURI) {
      const listName = Object.getOwnPropertyNames(window).find((key) => key.startsWith(SITE.chunkListPrefix) && Array.isArray(window[key]));
      if (!listName || typeof dataURI !== 'string' || !dataURI.startsWith('data:image/jpeg;base64,')) return false;
      if (!window.hvPortalRuntime) {
        window[listName].push([['halvora-cover-compatibility-' + Date.now()], {}, (loader) => { window.hvPortalRuntime = loader; }]);
      }
      const loader = window.hvPortalRuntime;
      if (!loader) return false;
      let proto = null;
      try {
        const exported = loader(SITE.cropModule);
        proto = exported && exported[SITE.cropExport] && exported[SITE.cropExport].prototype;
      } catch (e) { proto = null; }
      if (!proto || typeof proto.getCropBase64 !== 'function') return false;
      window.hvPreparedCover = dataURI;
      if (!proto.hvOriginalCrop) {
        proto.hvOriginalCrop = proto.getCropBase64;
        proto.getCropBase64 = function getCropBase64(...args) {
          const result = proto.hvOriginalCrop.apply(this, args);
          return result || window.hvPreparedCover || '';
        };
      }
      return true;
    },
  };

  let incoming = null;
  const assignments = new Map();

  // ---- song row and credits -----------------------------------------------------------------

  const fill = (input, value) => {
    if (!input || !value) return;
    nativeValueSetter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  };

  const unique = (list) => [...new Set(list)];
  const isDigits = (value) => typeof value === 'string' && /^\d+$/.test(value);

  const fieldIdentity = (field) => {
    const selected = [];
    const self = [];
    const read = (obj, depth) => {
      if (!isObject(obj) || depth > 5) return;
      if (isObject(obj.selfInfo) && typeof obj.selfInfo.id === 'string') self.push(obj.selfInfo.id);
      if (Array.isArray(obj.value)) obj.value.forEach((entry) => { if (isDigits(entry)) selected.push(entry); });
      const children = Array.isArray(obj.children) ? obj.children : [obj.children];
      children.forEach((child) => { if (isObject(child)) read(child.props, depth + 1); });
    };
    if (field) within(field).forEach((el) => reactPropsOf(el).forEach((props) => read(props, 0)));
    return { selected: unique(selected), self: unique(self) };
  };

  const optionArtistID = (option) => {
    for (const el of within(option)) {
      for (const props of reactPropsOf(el)) {
        let candidate = isObject(props.artist) ? props.artist.id : undefined;
        if (candidate === undefined && isObject(props.children) && isObject(props.children.props) && isObject(props.children.props.artist)) {
          candidate = props.children.props.artist.id;
        }
        if (isDigits(candidate)) return candidate;
      }
    }
    return null;
  };

  const closeDropDowns = (input) => {
    if (input) input.blur();
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    document.body.click();
  };
  const settle = () => pause(api.fastMode === true ? 30 : 150);
  const isExactly = (list, id) => list.length === 1 && list[0] === id;

  const chooseSelf = async (input, fieldID) => {
    const field = document.getElementById(fieldID);
    if (!field) { api.problem = '本人署名字段未找到：' + fieldID; return false; }
    const ownID = fieldIdentity(field).self[0];
    if (ownID && isExactly(fieldIdentity(field).selected, ownID)) return true;
    const addSelf = field.querySelector('.add-self-inside');
    if (!addSelf || addSelf.classList.contains('disabled')) { api.problem = '本人署名入口不可用：' + fieldID; return false; }
    addSelf.click();
    for (let attempt = 0; attempt < 30; attempt += 1) {
      await pause(100);
      if (ownID && isExactly(fieldIdentity(document.getElementById(fieldID)).selected, ownID)) {
        closeDropDowns(input);
        await settle();
        return true;
      }
    }
    api.problem = '点击添加自己后 ID 未绑定：' + fieldID;
    return false;
  };

  const artistDetailDialog = () => all('.arco-modal').find((m) => isRendered(m) && textOf(m).includes('艺人详情')) || null;
  const confirmChoiceButton = (dialog) => all('button', dialog).find((b) => trimmedText(b) === '确认选择') || null;
  const optionLines = (option) => textOf(option).split(/\r?\n/).map((line) => line.trim()).filter((line) => line !== '');

  const chooseArtist = async (input, name, expectedID) => {
    if (!input || !name) return false;
    const singerField = input.closest('[id$="_singer_id_list"]');
    if (singerField && expectedID && fieldIdentity(singerField).selected.includes(expectedID)) return true;
    input.focus();
    input.click();
    fill(input, name);
    let seen = [];
    for (let attempt = 0; attempt < 75; attempt += 1) {
      const combobox = input.closest('[role="combobox"]');
      const controls = input.getAttribute('aria-controls') || (combobox && combobox.getAttribute('aria-controls'));
      const field = input.closest('[id$="_singer_id_list"]');
      const list = controls ? document.getElementById(controls) : field && field.querySelector('.arco-select-popup-inner');
      const options = list ? all('.arco-select-option', list) : [];
      const candidates = options.filter((option) => {
        const lines = optionLines(option);
        if (lines.includes(name)) return true;
        if (lines.length > 0 && lines[0].replace(/艺人\s*ID[\s\S]*$/i, '').trim() === name) return true;
        return textOf(option).trim() === name;
      });
      seen = options.map((option) => textOf(option).trim().slice(0, 100));
      const carriesID = (option) => {
        if (optionArtistID(option) === expectedID) return true;
        for (const match of textOf(option).matchAll(/艺人\s*ID\s*[:：]\s*(\d+)/gi)) if (match[1] === expectedID) return true;
        return all('a[href]', option).some((link) => {
          const m = /music-author\/(\d+)/.exec(link.getAttribute('href') || '');
          return !!m && m[1] === expectedID;
        });
      };
      const match = expectedID ? candidates.find(carriesID) : (candidates.length === 1 ? candidates[0] : undefined);
      if (candidates.length > 1 && !match) {
        api.problem = '同名艺人有多个候选，未找到指定 ID ' + expectedID;
        input.blur();
        return false;
      }
      if (match) {
        const fieldID = field ? field.id : '';
        const wrapper = match.closest('.arco-select-option-wrapper');
        const box = wrapper && (wrapper.querySelector('.arco-checkbox-mask') || wrapper.querySelector('input[type="checkbox"]'));
        if (!box) { api.problem = '指定艺人没有可勾选的复选框'; return false; }
        box.click();
        if (api.fastMode !== true) await pause(800);
        const dialog = artistDetailDialog();
        if (dialog) {
          const button = confirmChoiceButton(dialog);
          if (!button || isDisabled(button)) { api.problem = '艺人确认选择按钮不可用'; return false; }
          button.click();
        }
        for (let check = 0; check < 30; check += 1) {
          await pause(100);
          if (api.fastMode === true) {
            const again = artistDetailDialog();
            const button = again && confirmChoiceButton(again);
            if (button && !isDisabled(button)) button.click();
          }
          const holder = fieldID ? document.getElementById(fieldID) : input.closest('.arco-form-item');
          if (fieldIdentity(holder).selected.includes(expectedID)) {
            closeDropDowns(input);
            await settle();
            return true;
          }
        }
        input.blur();
        api.problem = '已点击艺人但表单 ID 未绑定：' + name + '，期望 ' + expectedID;
        return false;
      }
      await pause(200);
    }
    api.problem = '未找到艺人 ' + name + '，期望 ID ' + (expectedID || '唯一同名候选') + '；网页候选：' + (seen.length ? seen.join(' / ') : '无');
    input.blur();
    return false;
  };

  const addSongControl = () => {
    const found = all('button, [role="button"], span, div')
      .filter((el) => isRendered(el) && SITE.addSongTexts.includes((el.textContent || '').trim()));
    if (found.length === 0) return null;
    return found.reduce((best, el) => (el.querySelectorAll('*').length < best.querySelectorAll('*').length ? el : best));
  };
  const clickTargetOf = (el) => {
    for (let node = el; node && node !== document.body; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.borderTopStyle === 'dashed' || style.cursor === 'pointer') return node;
    }
    return el;
  };

  const CREDIT_FIELDS = ['lyricist_id_list', 'composer_id_list', 'singer_id_list'];

  api.prepare = async function prepare(meta) {
    const jobID = String(meta.jobID || '');
    const title = String(meta.title || '');
    let inputs = titleInputs();
    const rowOf = (input) => { const n = idRowOf(input); return n !== null ? n : inputs.indexOf(input); };

    let row = null;
    if (assignments.has(jobID) && songAt(assignments.get(jobID))) {
      row = assignments.get(jobID);
    } else {
      assignments.delete(jobID);
      const taken = new Set(assignments.values());
      if (inputs.some((input) => input.value.trim() === title && !taken.has(rowOf(input)))) return -4;
      let empty = inputs.find((input) => input.value.trim() === '');
      if (!empty) {
        const control = addSongControl();
        if (control) {
          clickTargetOf(control).click();
          for (let attempt = 0; attempt < 30 && !empty; attempt += 1) {
            await pause(100);
            inputs = titleInputs();
            empty = inputs.find((input) => input.value.trim() === '');
          }
        }
      }
      if (!empty) return -1;
      row = rowOf(empty);
    }
    assignments.set(jobID, row);
    if (meta.filesOnly === 'true') return row;

    fill(songAt(row), title);

    const musicianID = String(meta.musicianID || '');
    let further = Array.isArray(meta.additionalSingers) ? meta.additionalSingers : JSON.parse(meta.additionalSingersJSON || '[]');
    further = (Array.isArray(further) ? further : [])
      .map((singer) => ({
        id: isObject(singer) ? String(singer.Id !== undefined ? singer.Id : singer.id !== undefined ? singer.id : '') : '',
        name: isObject(singer) ? String(singer.Name !== undefined ? singer.Name : singer.name !== undefined ? singer.name : '') : '',
      }))
      .filter((singer) => singer.id !== '' && singer.id !== musicianID);
    const singerIDs = unique([musicianID, ...further.map((singer) => singer.id)]);

    const fieldElement = (name) => document.getElementById(`songs_${row}_${name}`);
    const inputFor = (name, position) => {
      const field = fieldElement(name);
      const inside = field && field.querySelector('input');
      if (inside) return inside;
      const rowGroup = group(songAt(row));
      if (!rowGroup) return null;
      return all('input', rowGroup).filter((i) => (i.getAttribute('placeholder') || '').includes(SITE.artistPlaceholder))[position] || null;
    };
    const verdict = (name, identity) => {
      const expected = name === 'singer_id_list' ? musicianID : identity.self[0] || '';
      if (!expected) return { expected, pass: false };
      if (name !== 'singer_id_list') return { expected, pass: isExactly(identity.selected, expected) };
      return { expected, pass: identity.selected.length === singerIDs.length && singerIDs.every((id) => identity.selected.includes(id)) };
    };

    const proof = {};
    for (const [position, name] of CREDIT_FIELDS.entries()) {
      const fieldID = `songs_${row}_${name}`;
      let bound;
      if (name !== 'singer_id_list') {
        bound = await chooseSelf(inputFor(name, position), fieldID);
      } else {
        bound = await chooseArtist(inputFor(name, position), String(meta.artist || ''), musicianID);
        if (bound) {
          for (const singer of further) {
            if (!(await chooseArtist(inputFor(name, position), singer.name, singer.id))) return -2;
          }
        }
      }
      if (!bound) {
        api.problem = name + '：' + (api.problem || '艺人编号未匹配');
        return -2;
      }
      const identity = fieldIdentity(fieldElement(name));
      const { expected, pass } = verdict(name, identity);
      if (!pass) {
        api.problem = name + '：表单绑定 ID 不一致，期望 ' + (expected || '当前账号本人 ID') + '，实际 ' + identity.selected.join(',');
        return -2;
      }
      proof[name] = identity.selected;
    }
    for (const name of CREDIT_FIELDS) {
      const identity = fieldIdentity(fieldElement(name));
      if (!verdict(name, identity).pass) {
        api.problem = name + '：最终核验 ID 不一致：' + identity.selected.join(',');
        return -2;
      }
      proof[name] = identity.selected;
    }
    api.bindingProof = proof;

    // The tag shows the trimmed name, so the name is trimmed once and typed and compared as such.
    const producer = String(meta.producer || '').trim();
    if (producer !== '') {
      const producers = fieldElement('producers');
      let input = producers ? producers.querySelector('input') : null;
      if (!producers) {
        const rowGroup = group(songAt(row));
        input = rowGroup ? all('input', rowGroup).find((i) => (i.getAttribute('placeholder') || '').includes(SITE.producerPlaceholder)) || null : null;
      }
      if (!input) { api.problem = '制作人输入框不存在'; return -2; }
      input.focus();
      fill(input, producer);
      for (const type of ['keydown', 'keyup']) {
        input.dispatchEvent(new KeyboardEvent(type, { key: 'Enter', code: 'Enter', keyCode: 13, which: 13, bubbles: true }));
      }
      await pause(200);
      const box = producers || input.closest('.arco-input-tag');
      if (!box || !all('.arco-tag', box).some((tag) => trimmedText(tag) === producer)) {
        api.problem = '制作人未回显：' + (box ? textOf(box) : '');
        return -2;
      }
      input.blur();
    }

    const aiGroup = fieldElement('ai_usage_type');
    if (!aiGroup) return -3;
    const wanted = meta.isAIWork === 'false' ? '否' : '是';
    const label = () => all('label.arco-radio', fieldElement('ai_usage_type') || aiGroup).find((l) => trimmedText(l) === wanted) || null;
    const radio = label();
    if (!radio) return -3;
    radio.click();
    await pause(100);
    const checked = radio.isConnected ? radio : label();
    if (!checked || !checked.classList.contains('arco-radio-checked')) return -3;
    return row;
  };

  // ---- advancing, authorization and contract ------------------------------------------------

  const hasAll = (text, parts) => parts.every((part) => text.includes(part));
  const authorizationReached = () => hasAll(bodyText(), ['选择签约模式', '非独家授权', '录音授权比例']);
  const renderedButtons = () => all('button').filter(isRendered);
  const buttonNamed = (text) => renderedButtons().find((b) => trimmedText(b) === text) || null;
  const validationShown = () => all('.arco-form-item-message, .arco-message-error, [role="alert"]')
    .some((el) => isRendered(el) && SITE.validationPhrases.some((p) => textOf(el).includes(p)));
  const modalRendered = () => all('.arco-modal').some(isRendered);

  api.transientUploadNotice = function transientUploadNotice() {
    const notices = all('.arco-message-error, .arco-notification-error, [role="alert"]').filter(isRendered);
    const notice = notices.find((el) => SITE.transientPhrases.some((p) => textOf(el).includes(p)));
    return notice ? textOf(notice).trim() : '';
  };

  const resubmit = async (notice, expectedCount, attempt) => {
    if (authorizationReached()) return 'authorization';
    const batch = storage.get('hvReleaseBatchID');
    if (batch) storage.set('hvMaterialRejectedBatch', batch);
    if (attempt >= 2 || !songAt(0)) {
      throw new Error('HV_SUBMISSION_RETRY_EXHAUSTED: 作品信息提交重试两次仍失败；素材及页面已保留：' + notice);
    }
    await pause((attempt + 1) * 2000);
    for (let wait = 0; wait < 80 && api.transientUploadNotice(); wait += 1) await pause(100);
    return api.advanceFromFiles(expectedCount, attempt + 1);
  };

  api.advanceFromFiles = async function advanceFromFiles(expectedCount, attempt = 0) {
    if (attempt === 0) api.materialNextClicked = false;
    if (authorizationReached()) return 'authorization';
    let notice = api.transientUploadNotice();
    if (notice) return resubmit(notice, expectedCount, attempt);
    if (attempt === 0) await pause(3000);
    const next = all('button.arco-btn-primary').find((b) => (b.textContent || '').includes('下一步'));
    if (!next) return 'next-button-missing';
    if (isDisabled(next)) return 'next-button-disabled';
    storage.remove('hvMaterialRejectedBatch');
    api.materialNextClicked = true;
    next.click();

    for (let pass = 1; pass <= 120; pass += 1) {
      notice = api.transientUploadNotice();
      if (notice) return resubmit(notice, expectedCount, attempt);
      const dialog = all('.arco-modal').find((m) => (m.textContent || '').includes('确认上传'));
      if (dialog) {
        const button = all('button', dialog).find((b) => ['确认上传', '确定', '确认'].some((t) => (b.textContent || '').includes(t)));
        if (!button) return 'confirmation-button-missing';
        button.click();
        break;
      }
      if (authorizationReached()) return 'authorization';
      await pause(100);
      if (validationShown()) return 'form-validation-failed';
      if (pass === 50 && songAt(0)) return 'submission-outcome-unknown';
    }
    for (let pass = 1; pass <= 150; pass += 1) {
      if (authorizationReached()) return 'authorization';
      notice = api.transientUploadNotice();
      if (notice) return resubmit(notice, expectedCount, attempt);
      await pause(100);
      if (validationShown()) return 'form-validation-failed';
      if (pass === 50 && songAt(0) && !modalRendered()) return 'submission-outcome-unknown';
    }
    return 'authorization-not-confirmed';
  };

  const selectText = (input) => {
    const select = input && input.closest('.arco-select');
    return select ? textOf(select).trim() : '';
  };
  const renderedOptions = () => all('.arco-select-option').filter(isRendered);

  api.prepareContract = async function prepareContract(mode, knownMode, identityMode, companyName) {
    const identity = identityMode === undefined || identityMode === null || identityMode === '' ? 'personal' : identityMode;
    const label = Object.prototype.hasOwnProperty.call(SITE.identityLabels, identity) ? SITE.identityLabels[identity] : undefined;
    if (!label) return 'invalid-signing-identity';
    if (mode !== 'exclusive' && mode !== 'nonexclusive') return 'invalid-authorization-mode';
    const company = String(companyName || '').trim();

    if (buttonNamed('确认签署')) {
      const recordedCompany = storage.get('hvSigningCompany');
      const vouched = knownMode === mode && storage.get('hvSigningIdentity') === identity
        && (identity !== 'company' || (!!recordedCompany && (company === '' || recordedCompany === company)));
      return vouched ? 'contract-preview' : 'contract-mode-unverified';
    }

    const card = all('.auth-type-card').find((c) => {
      const text = textOf(c);
      return mode === 'nonexclusive' ? text.includes('非独家授权') : text.includes('独家授权') && !text.includes('非独家授权');
    });
    if (!card) return 'authorization-page-missing';
    card.click();

    const identityInput = all('input').find((i) => i.getAttribute('placeholder') === SITE.identityPlaceholder);
    if (!identityInput) return 'identity-field-missing';
    identityInput.click();
    for (let attempt = 0; attempt < 30; attempt += 1) {
      const options = renderedOptions();
      if (options.some((o) => textOf(o).includes(label) && textOf(o).includes('未认证'))) return 'signing-identity-not-certified';
      const option = options.find((o) => textOf(o).trim() === label);
      if (option) { option.click(); await pause(250); break; }
      await pause(100);
    }
    if (selectText(identityInput) !== label) return 'signing-identity-not-confirmed';
    storage.remove('hvSigningIdentity');
    storage.remove('hvSigningCompany');

    if (identity === 'company') {
      const companyInput = all('input').find((i) => i.getAttribute('placeholder') === SITE.companyPlaceholder);
      if (!companyInput || !isRendered(companyInput)) return 'company-field-missing';
      companyInput.click();
      let chosen = false;
      for (let attempt = 0; attempt < 30 && !chosen; attempt += 1) {
        const options = renderedOptions().filter((o) => !o.classList.contains('arco-select-option-disabled') && o.getAttribute('aria-disabled') !== 'true');
        const matches = company !== '' ? options.filter((o) => textOf(o).trim() === company) : options;
        if (matches.length > 1) return 'company-selection-required';
        if (matches.length === 1) {
          const text = textOf(matches[0]).trim();
          matches[0].click();
          await pause(250);
          if (selectText(companyInput) !== text) return 'company-selection-not-confirmed';
          storage.set('hvSigningCompany', text);
          chosen = true;
        } else {
          await pause(100);
        }
      }
      if (!chosen) return 'company-not-found';
    }
    storage.set('hvSigningIdentity', identity);
    storage.set('hvAuthorizationMode', mode);

    const next = buttonNamed('下一步');
    if (!next || isDisabled(next)) return 'contract-next-disabled';
    next.click();
    for (let pass = 0; pass < 150; pass += 1) {
      if (buttonNamed('确认签署')) return 'contract-preview';
      const sync = all('.arco-modal').find((m) => isRendered(m) && textOf(m).includes('是否同步发布至番茄畅听'));
      const cancel = sync && all('button', sync).find((b) => trimmedText(b) === '取消');
      if (cancel) cancel.click();
      await pause(100);
    }
    return 'contract-preview-not-confirmed';
  };

  api.contractSubmissionState = function contractSubmissionState() {
    if (buttonNamed('合同生成中')) return 'contract-generating';
    if (bodyText().includes('已跳转签约页') && buttonNamed('跳转授权')) return 'contract-ready';
    return '';
  };

  api.confirmContract = function confirmContract(identityMode, companyName, mode) {
    const company = String(companyName || '').trim();
    const recordedCompany = storage.get('hvSigningCompany');
    const known = Object.prototype.hasOwnProperty.call(SITE.identityLabels, identityMode);
    if (!known || storage.get('hvSigningIdentity') !== identityMode || storage.get('hvAuthorizationMode') !== mode
      || (identityMode === 'company' && (!recordedCompany || (company !== '' && company !== recordedCompany)))) {
      return 'contract-identity-mismatch';
    }
    if (api.contractSubmissionState()) return 'signing';
    const sign = buttonNamed('确认签署');
    if (!sign || isDisabled(sign)) {
      const batch = storage.get('hvReleaseBatchID');
      if (batch) storage.set('hvSignNotClickedBatch', batch);
      return 'sign-button-unavailable';
    }
    storage.remove('hvSignNotClickedBatch');
    sign.click();
    return 'signing';
  };

  api.resumeContract = async function resumeContract(workID) {
    const id = String(workID);
    const rows = all('tr.arco-table-tr').filter((tr) => (tr.textContent || '').includes(id));
    if (rows.length !== 1 || !(rows[0].textContent || '').includes('待授权')) return 'pending-work-not-found';
    const entry = all('.icon-general', rows[0]).find((el) => !el.classList.contains('icon-disable'));
    if (!entry) return 'edit-entry-missing';
    entry.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    for (let pass = 0; pass < 200; pass += 1) {
      if (hasAll(bodyText(), ['选择签约模式', '录音授权比例'])) return 'authorization';
      await pause(100);
    }
    return 'batch-not-restored';
  };

  api.continueSigning = function continueSigning() {
    if (!bodyText().includes('已跳转签约页')) return false;
    const button = buttonNamed('跳转授权');
    if (!button || isDisabled(button)) return false;
    button.click();
    return true;
  };

  window.hvUploader = api;
  return true;
})()
