// The Wi-Fi sharing page. It shows a folder of the device (at the root: the albums, the photo
// library's albums and the local documents), opens albums and files, uploads files (dropped or
// chosen, several at once, each with its progress, speed and a cancel), creates folders, deletes
// the chosen items and downloads them as one zip while the device builds it.
//
// It speaks the server's request types ("list", "file", "downloadtemp", "filesys",
// "downloadtempsys", "upload", "delete", "createdir", "zip", "status", "supportfile") and keeps the
// browser's guid for every request. Answers come in a single-quoted notation read by a small
// parser of its own (never eval), and every name is put into the page as text, never as markup:
// names come from anyone on the network.
//
// 'accesstype' of a listing tells what the folder allows: 1 upload, 2 new folder, 4 download and
// zip, 8 delete (15: everything; a library album that takes pictures 7; one that does not 4).
//
// The page loads as a module: its functions stay its own and never replace what the browser
// offers under the same names (a global open() would stand in for window.open).

const ACCESS = { upload: 1, newfolder: 2, download: 4, del: 8 };
const state = {
  guid: sessionStorage.getItem('guid') || '',
  place: { path: '/', system: false },
  listing: null,
  chosen: new Map(),   // url -> { array, url, name }
  listView: localStorage.getItem('listView') === '1',
  zipping: false,
  uploadsRunning: 0,
};

// ---- The notation: {'key':value,...}, [..], 'text' (a backslash makes the next character
// literal) and numbers ----

function parseNotation(text) {
  let i = 0;
  const fail = () => { throw new Error('The device sent an answer this page cannot read.'); };
  const ws = () => { while (i < text.length && /\s/.test(text[i])) i++; };
  const expect = (c) => { ws(); if (text[i] !== c) fail(); i++; };
  function value() {
    ws();
    const c = text[i];
    if (c === '{') {
      i++; const obj = Object.create(null); ws();
      if (text[i] === '}') { i++; return obj; }
      for (;;) {
        const key = value(); if (typeof key !== 'string') fail();
        expect(':'); obj[key] = value(); ws();
        const end = text[i++];
        if (end === '}') return obj;
        if (end !== ',') fail();
      }
    }
    if (c === '[') {
      i++; const arr = []; ws();
      if (text[i] === ']') { i++; return arr; }
      for (;;) {
        arr.push(value()); ws();
        const end = text[i++];
        if (end === ']') return arr;
        if (end !== ',') fail();
      }
    }
    if (c === "'") {
      i++; let s = '';
      for (;;) {
        if (i >= text.length) fail();
        const ch = text[i++];
        if (ch === "'") return s;
        if (ch === '\\') { if (i >= text.length) fail(); s += text[i++]; } else s += ch;
      }
    }
    const m = /^-?[0-9]+(\.[0-9]+)?/.exec(text.slice(i));
    if (!m) fail();
    i += m[0].length; return Number(m[0]);
  }
  const v = value(); ws();
  if (i !== text.length) fail();
  return v;
}

// ---- Addresses ----

function encodePath(path) { return path.split('/').map(encodeURIComponent).join('/'); }
const isPhoto = () => !!(state.listing && state.listing.supporttypes);

// Appends the guid to a server address that carries a query without one.
function withGuid(url) {
  if (!url || url.indexOf('?') < 0 || /[?&]guid=[^&]/.test(url)) return url;
  return url.replace(/&guid=(?=&|$)/, '') + '&guid=' + encodeURIComponent(state.guid);
}

function placeQuery(type, password) {
  let q = '?type=' + type + '&guid=' + encodeURIComponent(state.guid);
  if (state.place.system) q += '&isSystem=1';
  if (password) q += '&password=' + encodeURIComponent(password);
  return q;
}
const placeURL = (type, password) => encodePath(state.place.path) + placeQuery(type, password);

// A folder entry's place: the path before "?" (decoded), and whether it is a library album.
function placeOfURL(url) {
  const q = url.indexOf('?');
  let path = decodeURIComponent(q < 0 ? url : url.slice(0, q));
  if (!path.startsWith('/')) path = '/' + path;
  return { path, system: /[?&]isSystem=1(&|$)/.test(url) };
}

// ---- Messages and dialogs ----

function message(text, ok) {
  const m = document.getElementById('message');
  m.textContent = text || '';
  m.className = ok ? 'ok' : '';
}

const httpErrors = {
  400: 'The device refused the name or the request.',
  403: 'This is locked. Open it with its password first.',
  404: 'It is no longer there. The page shows the folder again.',
  413: 'That is too large for the device to take.',
  429: 'Too many wrong passwords. Wait a little and try again.',
  503: 'The device is busy. Try again in a moment.',
  507: 'There is not enough free space on the device.',
};

// "30 seconds", "2 minutes": how long the device asks to wait (its Retry-After, in seconds).
function waitText(seconds) {
  if (seconds < 90) return seconds + (seconds === 1 ? ' second' : ' seconds');
  const minutes = Math.ceil(seconds / 60);
  return minutes + ' minutes';
}

// The text for an answer that is not 200: its own text where the device explains (415), the wait
// it asks for after wrong passwords (429), else a text for its status.
function errorText(status, statusText, retryAfter, body) {
  if (status === 415 && body) return body;
  if (status === 429) {
    const seconds = parseInt(retryAfter || '', 10);
    if (seconds > 0) return 'Too many wrong passwords. Wait ' + waitText(seconds) + ' and try again.';
  }
  return httpErrors[status] || ('The device answered ' + status + ' ' + (statusText || '') + '.');
}

// A small modal: a question with a text field (or none), answered by OK or Cancel or Escape.
// OK is the form's only submit button, so Enter in the field answers OK; Cancel closes the dialog
// itself.
document.getElementById('askCancel').onclick = () => document.getElementById('ask').close('cancel');

function ask(text, opts) {
  opts = opts || {};
  const dialog = document.getElementById('ask');
  const input = document.getElementById('askInput');
  document.getElementById('askText').textContent = text;
  input.hidden = !opts.input;
  input.type = opts.password ? 'password' : 'text';
  input.value = '';
  return new Promise((resolve) => {
    dialog.onclose = () => {
      const ok = dialog.returnValue === 'ok';
      resolve(opts.input ? (ok ? input.value : null) : ok);
    };
    dialog.returnValue = '';
    dialog.showModal();
    (opts.input ? input : document.getElementById('askOk')).focus();
  });
}

// ---- Requests ----

async function request(url, init) {
  let response;
  try { response = await fetch(url, init); } catch (e) { throw new Error('The device cannot be reached. Is it still on the same network?'); }
  if (!response.ok) {
    const body = response.status === 415 ? (await response.text()).trim() : '';
    throw new Error(errorText(response.status, response.statusText, response.headers.get('Retry-After'), body));
  }
  return parseNotation(await response.text());
}

const formPost = (url, body) => request(url, {
  method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body,
});

// ---- Showing a listing ----

function crumbs() {
  const nav = document.getElementById('path');
  nav.textContent = '';
  const add = (label, place) => {
    if (nav.childNodes.length) { const s = document.createElement('span'); s.className = 'sep'; s.textContent = '/'; nav.appendChild(s); }
    if (!place) { const s = document.createElement('span'); s.textContent = label; nav.appendChild(s); return; }
    const a = document.createElement('a');
    a.href = '#'; a.textContent = label;
    a.onclick = (e) => { e.preventDefault(); openPlace(place); };
    nav.appendChild(a);
  };
  const parts = state.place.path.split('/').filter(Boolean);
  add(isPhoto() ? 'Albums' : 'Documents', parts.length ? { path: '/', system: false } : null);
  if (state.place.system) { add('Photo library', { path: '/', system: false }); add(parts.join('/'), null); return; }
  let acc = '';
  parts.forEach((part, k) => {
    acc += '/' + part;
    let label = part;
    if (part === 'PhotoZelto_Local_Document') label = state.docLabel || 'Documents';
    else if (k === 0 && isPhoto()) label = albumName(part);
    add(label, k === parts.length - 1 ? null : { path: acc, system: false });
  });
}

// Album folders begin with "." on the device; people know them by the rest.
const albumName = (folder) => (folder.length > 1 && folder[0] === '.' ? folder.slice(1) : folder);

// An entry's name as the page shows it: a local album (a folder of 'items' at the root of the
// albums) without its dot, anything else as listed (a library album's name is its own, dot and all).
function shownName(entry, array) {
  const album = array === 'items' && entry.isdir && state.place.path === '/' && !state.place.system && isPhoto();
  return album ? albumName(entry.name) : entry.name;
}

// "1 item", "2 items": the device names the plural; the page knows the English singular, and a
// word of another language stays as the device gives it.
function countText(n, itemtext) {
  return n + ' ' + (n === 1 && itemtext === 'items' ? 'item' : itemtext);
}

function can(bit) {
  const a = state.listing && state.listing.accesstype;
  return typeof a !== 'number' || (a & bit) !== 0;
}

function updateButtons() {
  const none = state.chosen.size === 0;
  const locked = !state.listing || !state.listing.isSame;
  document.getElementById('delete').disabled = none || locked || !can(ACCESS.del);
  document.getElementById('zip').disabled = none || locked || state.zipping || !can(ACCESS.download);
  document.getElementById('newfolder').disabled = locked || !can(ACCESS.newfolder);
  document.getElementById('uploadlabel').hidden = locked || !can(ACCESS.upload);
  document.getElementById('up').disabled = state.place.path === '/' && !state.place.system;
  document.getElementById('selectall').disabled = locked;
}

function show(listing) {
  state.listing = listing;
  if (listing.guid) { state.guid = listing.guid; sessionStorage.setItem('guid', listing.guid); }
  document.title = listing.title || 'Wi-Fi Sharing';
  document.getElementById('title').textContent = listing.title || 'Wi-Fi Sharing';
  state.chosen.clear();
  const login = document.getElementById('login');
  const sections = document.getElementById('sections');
  sections.textContent = '';
  crumbs();
  if (!listing.isSame) {
    if (listing.root && state.place.path !== '/') { openPlace({ path: '/', system: false }); return; }
    login.hidden = false;
    document.getElementById('detail').textContent = listing.detail || 'Please enter the password';
    document.getElementById('count').textContent = '';
    document.getElementById('password').focus();
    updateButtons();
    return;
  }
  login.hidden = true;
  const itemtext = listing.itemtext || 'items';
  let total = 0;
  const photo = isPhoto();
  const atRoot = state.place.path === '/' && !state.place.system;
  const groups = [];
  if (photo && atRoot) {
    groups.push(['Albums', 'items'], ['Photo library', 'sysitems'], ['Documents', 'docitems']);
  } else if (state.place.system) {
    groups.push([null, 'sysitems']);
  } else {
    // The local documents list their archives in 'docitems' beside an empty 'items': one list.
    if (!listing.docitems || (listing.items || []).length) groups.push([null, 'items']);
    if (listing.docitems) groups.push([null, 'docitems']);
  }
  for (const [heading, array] of groups) {
    const entries = listing[array] || [];
    total += entries.length;
    if (heading) { const h = document.createElement('h2'); h.textContent = heading; sections.appendChild(h); }
    if (array === 'docitems' && atRoot && entries[0]) state.docLabel = entries[0].name;
    sections.appendChild(state.listView ? listTable(entries, array, itemtext) : grid(entries, array, itemtext));
  }
  document.getElementById('count').textContent = countText(total, itemtext);
  updateButtons();
}

// A folder or an album opens here; an archive downloads (a browser cannot show one); anything
// else (a picture, a video, a library item) opens in a tab of its own.
function openEntry(entry, array) {
  if (entry.isdir) { openPlace(placeOfURL(entry.url)); return; }
  if (array === 'docitems' && entry.downloadurl) { download(withGuid(entry.downloadurl)); return; }
  window.open(withGuid(entry.url), '_blank', 'noopener');
}

function download(url) {
  const a = document.createElement('a');
  a.href = url;
  a.setAttribute('download', '');
  document.body.appendChild(a); a.click(); a.remove();
}

function chooser(entry, array, holder) {
  const check = document.createElement('input');
  check.type = 'checkbox';
  const shown = shownName(entry, array);
  check.setAttribute('aria-label', 'Choose ' + shown);
  check.onchange = () => {
    if (check.checked) state.chosen.set(array + '\u0000' + entry.url, { array, url: entry.url, name: entry.name, shown });
    else state.chosen.delete(array + '\u0000' + entry.url);
    holder.classList.toggle('selected', check.checked);
    updateButtons();
  };
  return check;
}

function meta(entry, itemtext) {
  if (entry.isdir) return countText(entry.count, itemtext);
  return entry.filesize ? formatSize(entry.filesize) : '';
}

function icon(entry, className) {
  if (entry.iconurl) {
    const img = document.createElement('img');
    img.className = className; img.alt = ''; img.loading = 'lazy';
    img.src = withGuid(entry.iconurl);
    img.onerror = () => { const n = noImage(entry, className); img.replaceWith(n); };
    return img;
  }
  return noImage(entry, className);
}
function noImage(entry, className) {
  if (entry.isdir) {
    const img = document.createElement('img');
    img.className = className; img.alt = ''; img.src = '/AlbumThumbnail.png';
    return img;
  }
  const d = document.createElement('span');
  d.className = className + ' noimg';
  const dot = entry.name.lastIndexOf('.');
  d.textContent = dot > 0 ? entry.name.slice(dot + 1, dot + 5) : 'file';
  return d;
}

// The name, and a "locked" badge for an entry with a password of its own.
function nameWithLock(holder, entry, array) {
  holder.textContent = shownName(entry, array);
  if (entry.ispass) {
    const lock = document.createElement('span');
    lock.className = 'lock'; lock.textContent = 'locked';
    holder.appendChild(lock);
  }
}

function downloadLink(entry) {
  if (entry.isdir || !entry.downloadurl) return null;
  const d = document.createElement('a');
  d.className = 'dl'; d.href = withGuid(entry.downloadurl); d.textContent = '\u2B07';
  d.title = 'Download ' + entry.name; d.setAttribute('aria-label', 'Download ' + entry.name);
  d.setAttribute('download', '');
  return d;
}

function grid(entries, array, itemtext) {
  const ul = document.createElement('ul');
  ul.className = 'grid';
  ul.dataset.array = array;
  for (const entry of entries) {
    const li = document.createElement('li');
    li.className = 'tile';
    li.dataset.name = entry.name;
    const a = document.createElement('a');
    a.className = 'open'; a.href = entry.isdir ? '#' : withGuid(entry.url);
    a.onclick = (e) => { e.preventDefault(); openEntry(entry, array); };
    a.appendChild(icon(entry, 'thumb'));
    const label = document.createElement('span');
    label.className = 'label';
    nameWithLock(label, entry, array);
    const m = document.createElement('span');
    m.className = 'meta'; m.textContent = meta(entry, itemtext);
    a.append(label, m);
    li.append(a, chooser(entry, array, li));
    const dl = downloadLink(entry);
    if (dl) li.appendChild(dl);
    ul.appendChild(li);
  }
  return ul;
}

function listTable(entries, array, itemtext) {
  const table = document.createElement('table');
  table.className = 'list';
  table.dataset.array = array;
  const head = table.createTHead().insertRow();
  for (const [t, c] of [['', ''], ['', ''], ['Name', ''], ['Size', ''], ['Modified', 'date'], ['', '']]) {
    const th = document.createElement('th'); th.textContent = t; if (c) th.className = c; head.appendChild(th);
  }
  const body = table.createTBody();
  for (const entry of entries) {
    const tr = body.insertRow();
    tr.dataset.name = entry.name;
    tr.insertCell().appendChild(chooser(entry, array, tr));
    tr.insertCell().appendChild(icon(entry, 'small'));
    const name = tr.insertCell(); name.className = 'name';
    const a = document.createElement('a');
    a.href = entry.isdir ? '#' : withGuid(entry.url);
    nameWithLock(a, entry, array);
    a.onclick = (e) => { e.preventDefault(); openEntry(entry, array); };
    name.appendChild(a);
    const size = tr.insertCell(); size.className = 'size'; size.textContent = meta(entry, itemtext);
    const date = tr.insertCell(); date.className = 'date'; date.textContent = entry.modDate || '';
    const dl = tr.insertCell(); const link = downloadLink(entry); if (link) dl.appendChild(link);
  }
  return table;
}

function formatSize(n) {
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let k = 0; while (n >= 1024 && k < units.length - 1) { n /= 1024; k++; }
  return (k ? n.toFixed(1) : n) + ' ' + units[k];
}

// Shows a place; true when a listing came (whether or not it was opened), false when the device
// answered an error, which the page then shows.
async function openPlace(place, password) {
  const same = place.path === state.place.path && place.system === state.place.system;
  state.place = place;
  if (!same) clearUploadRows(true);
  message('');
  try {
    show(await request(placeURL('list', password)));
    return true;
  } catch (e) {
    message(e.message);
    return false;
  }
}
const refresh = () => openPlace(state.place);

// ---- Folder passwords ----

document.getElementById('login').onsubmit = (e) => {
  e.preventDefault();
  const input = document.getElementById('password');
  const password = input.value;
  input.value = '';
  openPlace(state.place, password).then((listed) => {
    if (listed && state.listing && !state.listing.isSame) message('That password is not right.');
  });
};

// ---- Selections: the 'url' of each chosen entry under a key that begins with its array's name ----

function selectionBody(chosen = [...state.chosen.values()]) {
  if (isPhoto()) {
    return chosen.map((c, k) => c.array + String(k).padStart(6, '0') + '=' + encodeURIComponent(c.url)).join('&');
  }
  // The plain folder interface takes the names, encoded twice.
  return chosen.map((c, k) => 'item' + String(k).padStart(6, '0') + '=' +
    encodeURIComponent(encodeURIComponent(c.name))).join('&');
}

// Posts a delete or zip; when a locked item is in the way, asks its password and posts again.
async function postSelection(type, body, password) {
  const answer = await formPost(placeURL(type, password), body);
  if (answer.isSame === 0 && answer.items === undefined && answer.sysitems === undefined) {
    if (answer.detail) { message(answer.detail); return null; }
    // The device names the locked item by its folder's name: a chosen one is named as the page shows it.
    const chosen = [...state.chosen.values()].find((c) => c.name === answer.dir);
    const name = chosen ? chosen.shown : (answer.dir || '');
    const pw = await ask('The password of \u201C' + name + '\u201D:', { input: true, password: true });
    if (pw === null) return null;
    const again = await postSelection(type, body, pw);
    if (again === null && !document.getElementById('message').textContent) message('That password is not right.');
    return again;
  }
  return answer;
}

// The Documents entry of the root holds nothing of its own: it stands for the archives, which are
// deleted from its own list. Deleting it deletes none of them, and the device keeps its password.
const isDocumentsEntry = (c) => c.array === 'docitems' && c.url.split('?')[0] === 'PhotoZelto_Local_Document';
// An album of the photo library, chosen among the albums: the device deletes none from here (the
// pictures of one are deleted inside it).
const isLibraryAlbum = (c) => c.array === 'sysitems' && !state.place.system;
const namesOf = (chosen) => chosen.map((c) => c.shown).join(', ');

// Whether a chosen entry is still there in the listing the device answered a delete with.
function stillListed(c, answer) {
  return (answer[c.array] || []).some((e) => e.url === c.url);
}

document.getElementById('delete').onclick = async () => {
  if (!state.chosen.size) return;
  const chosen = [...state.chosen.values()];
  const entry = chosen.find(isDocumentsEntry);
  const deleting = chosen.filter((c) => !isLibraryAlbum(c) && !isDocumentsEntry(c));
  const kept = chosen.filter(isLibraryAlbum);
  const keptText = [
    kept.length ? 'Albums of the photo library are not deleted from this page: ' + namesOf(kept) + '.' : '',
    entry ? '\u201C' + entry.shown + '\u201D itself is not deleted: archives are deleted from the ' + entry.shown + ' list.' : '',
  ].filter(Boolean).join(' ');
  if (!deleting.length) { message(keptText); return; }
  const text = (state.listing && state.listing.ConfirmDelete) || 'Delete the chosen items?';
  if (!(await ask(text + '\n' + namesOf(deleting) + (keptText ? '\n' + keptText : '')))) return;
  message('');
  try {
    const answer = await postSelection('delete', selectionBody(deleting));
    if (!answer) return;
    show(answer);
    // Said as it happened: what the device still lists was not deleted (a picture the device's
    // own user chose to keep, an item it could not remove).
    const left = deleting.filter((c) => stillListed(c, answer));
    let said = 'Deleted.';
    if (left.length === deleting.length) said = 'Not deleted: ' + namesOf(left) + '.';
    else if (left.length) said = 'Deleted, except ' + namesOf(left) + '.';
    message(keptText ? said + ' ' + keptText : said, !left.length && !keptText);
  } catch (e) { message(e.message); }
};

document.getElementById('newfolder').onclick = async () => {
  const name = await ask('Name of the new folder:', { input: true });
  if (name === null) return;
  message('');
  if (!name.trim()) { message('Give the new folder a name.'); return; }
  // Which names make a folder is the device's to decide: the page sends the name as typed and,
  // when no folder came of it, says why as well as it can tell.
  try {
    const before = JSON.stringify((state.listing.items || []).map((e) => e.name));
    const answer = await formPost(placeURL('createdir'), 'name0=' + encodeURIComponent(name));
    show(answer);
    if (JSON.stringify((answer.items || []).map((e) => e.name)) === before && !state.place.system &&
        state.place.path !== '/PhotoZelto_Local_Document') message(refusedFolderName(name));
  } catch (e) { message(e.message); }
};

function refusedFolderName(name) {
  if (name === '.' || name === '..') return 'A folder cannot be named \u201C' + name + '\u201D.';
  if (name.includes('/')) return 'A folder name cannot contain \u201C/\u201D.';
  return 'The device refused the name \u201C' + name + '\u201D.';
}

document.getElementById('up').onclick = () => {
  if (state.place.system) { openPlace({ path: '/', system: false }); return; }
  const parts = state.place.path.split('/').filter(Boolean); parts.pop();
  openPlace({ path: '/' + parts.join('/'), system: false });
};

document.getElementById('selectall').onclick = () => {
  const boxes = [...document.querySelectorAll('#sections input[type=checkbox]')];
  const all = boxes.every((b) => b.checked);
  for (const b of boxes) if (b.checked === all) { b.checked = !all; b.onchange(); }
};

document.getElementById('view').onclick = () => {
  state.listView = !state.listView;
  localStorage.setItem('listView', state.listView ? '1' : '0');
  document.getElementById('view').textContent = state.listView ? 'Grid view' : 'List view';
  document.getElementById('view').setAttribute('aria-pressed', String(state.listView));
  if (state.listing) show(state.listing);
};

document.addEventListener('keydown', (e) => {
  if (e.key === 'Backspace' && !/INPUT|TEXTAREA/.test(e.target.tagName) && !document.getElementById('ask').open) {
    e.preventDefault(); if (!document.getElementById('up').disabled) document.getElementById('up').click();
  }
});
document.getElementById('uploadlabel').onkeydown = (e) => {
  if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); document.getElementById('upload').click(); }
};

// ---- Uploads: one raw request per file, named by its percent-encoded UTF-8 name ----

// The types the place takes, from the listing (the photo interface names them; the plain folder
// interface takes every file).
function uploadTypes() {
  const types = state.listing && state.listing.supporttypes;
  return types ? Object.keys(types) : null;
}

// Why the device would refuse the file here, in the words it uses itself (it answers 415 with
// this text); '' when the place takes it. A file it refuses would land where nothing lists it.
function refusalOf(file) {
  const types = uploadTypes();
  if (!types) return '';
  // The device's rule for names: the text after the last dot, where that dot is not the first
  // character (".jpg" is a name without an extension, like the album ".Trip").
  const dot = file.name.lastIndexOf('.');
  const extension = dot > 0 ? file.name.slice(dot + 1).toLowerCase() : '';
  if (extension && types.includes(extension)) return '';
  return '\u201C' + file.name + '\u201D was not uploaded: only pictures, videos and archives can be uploaded here (' +
    types.join(', ') + ').';
}

function uploadRow(file) {
  const li = document.createElement('li');
  const name = document.createElement('span'); name.className = 'name'; name.textContent = file.name;
  const bar = document.createElement('progress'); bar.max = 100; bar.value = 0;
  const speed = document.createElement('span'); speed.className = 'speed'; speed.textContent = 'waiting';
  const cancel = document.createElement('button'); cancel.type = 'button'; cancel.textContent = 'Cancel';
  cancel.setAttribute('aria-label', 'Cancel the upload of ' + file.name);
  li.append(name, bar, speed, cancel);
  document.getElementById('uploads').appendChild(li);
  return { li, bar, speed, cancel };
}

// Removes the rows of finished uploads: the done ones, and with `failedToo` the failed ones,
// which otherwise stay to say why until the next uploads begin or another place is shown.
function clearUploadRows(failedToo) {
  for (const li of [...document.querySelectorAll('#uploads li')]) {
    if (li.className === 'done' || (failedToo && li.className === 'failed')) li.remove();
  }
}

function uploadFile(file, place, row) {
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    let cancelled = false;
    const started = performance.now();
    const end = (text, cls) => {
      row.speed.textContent = text; row.li.className = cls; row.cancel.disabled = true;
      resolve(cls === 'done' ? '' : file.name + ': ' + text);
    };
    row.cancel.onclick = () => { cancelled = true; xhr.abort(); };
    xhr.open('POST', encodePath(place.path) + '?type=upload&guid=' + encodeURIComponent(state.guid) +
      (place.system ? '&isSystem=1' : ''));
    xhr.setRequestHeader('Ajaxupload', '1');
    xhr.setRequestHeader('X-File-Name', encodeURIComponent(file.name));
    xhr.upload.onprogress = (e) => {
      if (!e.lengthComputable) return;
      row.bar.value = Math.round(e.loaded * 100 / e.total);
      const seconds = (performance.now() - started) / 1000;
      row.speed.textContent = seconds > 0 ? formatSize(Math.round(e.loaded / seconds)) + '/s' : '';
    };
    xhr.onload = () => {
      if (xhr.status === 200) { row.bar.value = 100; end('done', 'done'); return; }
      const body = xhr.status === 415 ? xhr.responseText.trim() : '';
      end(errorText(xhr.status, xhr.statusText, xhr.getResponseHeader('Retry-After'), body), 'failed');
    };
    xhr.onerror = () => end('the upload was cut off', 'failed');
    xhr.onabort = () => end(cancelled ? 'cancelled' : 'the upload was cut off', 'failed');
    row.speed.textContent = 'starting';
    xhr.send(file);
  });
}

async function uploadFiles(files) {
  if (!files.length) return;
  message('');
  if (!can(ACCESS.upload) || !state.listing || !state.listing.isSame) { message('Files cannot be uploaded here.'); return; }
  clearUploadRows(true);
  const place = { ...state.place };
  // What the device would refuse is not sent at all.
  const refusals = files.map(refusalOf).filter(Boolean);
  const taken = files.filter((f) => !refusalOf(f));
  const queue = taken.map((f) => [f, uploadRow(f)]);
  const failures = [];
  state.uploadsRunning++;
  // A few at a time: each shows its own progress.
  const worker = async () => {
    while (queue.length) {
      const [file, row] = queue.shift();
      const failure = await uploadFile(file, place, row);
      if (failure) failures.push(failure);
    }
  };
  await Promise.all([worker(), worker(), worker()]);
  state.uploadsRunning--;
  clearUploadRows(false);
  if (taken.length && state.place.path === place.path && state.place.system === place.system) await refresh();
  const problems = refusals.concat(failures);
  const uploaded = taken.length - failures.length;
  if (problems.length) message(problems.join(' \u2022 '));
  else message(uploaded === 1 ? 'Uploaded ' + taken[0].name + '.' : 'Uploaded ' + uploaded + ' files.', true);
}

document.getElementById('upload').onchange = (e) => {
  const files = [...e.target.files];
  e.target.value = '';
  uploadFiles(files);
};

const drop = document.getElementById('drop');
drop.addEventListener('dragover', (e) => {
  if (e.dataTransfer && [...e.dataTransfer.types].includes('Files')) { e.preventDefault(); drop.classList.add('dragging'); }
});
drop.addEventListener('dragleave', (e) => { if (e.target === drop) drop.classList.remove('dragging'); });
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('dragging');
  uploadFiles([...(e.dataTransfer ? e.dataTransfer.files : [])]);
});

// ---- Zip downloads: start, poll the status while the device builds it, then fetch it ----

function zipDone() {
  state.zipping = false;
  document.getElementById('zipbox').hidden = true;
  updateButtons();
}

async function pollZip(statusURL) {
  let answer;
  try { answer = await request(statusURL); } catch (e) { zipDone(); message(e.message); return; }
  const percent = answer.totalSize ? Math.min(100, Math.round(answer.currentSize * 100 / answer.totalSize)) : 0;
  document.getElementById('zipprogress').value = percent;
  document.getElementById('zipstatus').textContent = (answer.status || '').trim() || 'Preparing the zip\u2026';
  if (!answer.isFinished) { setTimeout(() => pollZip(statusURL), 400); return; }
  // The device counts what it wrote in large steps: a small zip ends at "0.0 %". The end is
  // what 'isFinished' says, and the page says so in place of the last count.
  zipDone();
  document.getElementById('zipprogress').value = answer.path && !answer.isCancel && !answer.error ? 100 : 0;
  document.getElementById('zipstatus').textContent = '';
  if (answer.isCancel) message('The zip was cancelled.');
  else if (answer.error) message(answer.error);
  else if (answer.path) {
    message('The zip is ready; your browser is downloading it.', true);
    const path = answer.path.startsWith('/') ? answer.path : '/' + answer.path;
    download(encodePath(path) + '?type=supportfile&guid=' + encodeURIComponent(state.guid));
  } else message('The zip could not be made.');
}

document.getElementById('zip').onclick = async () => {
  if (!state.chosen.size || state.zipping) return;
  message('');
  try {
    const answer = await postSelection('zip', selectionBody());
    if (!answer) return;
    state.zipping = true;
    document.getElementById('zipbox').hidden = false;
    document.getElementById('zipprogress').value = 0;
    document.getElementById('zipstatus').textContent = 'Preparing the zip\u2026';
    updateButtons();
    pollZip(placeURL('status'));
  } catch (e) { message(e.message); }
};

document.getElementById('cancelzip').onclick = () => {
  fetch(placeURL('status') + '&cancel=1').catch(() => {});
};

document.getElementById('view').textContent = state.listView ? 'Grid view' : 'List view';
openPlace({ path: '/', system: false });
