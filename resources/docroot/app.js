// The Wi-Fi sharing page: lists a folder of the device, opens folders and files, downloads,
// uploads files, creates folders, deletes the chosen items and downloads them as one zip. It speaks
// the server's request types ("list", "file", "downloadtemp", "upload", "delete", "createdir",
// "zip", "status", "supportfile") and keeps the browser's guid for every request.
'use strict';

let zipping = false;
const state = { guid: sessionStorage.getItem('guid') || '', dir: '/', password: '', listing: null };

// The server answers in a single-quoted notation; a backslash makes the next character literal.
function parseNotation(text) {
  let i = 0;
  const ws = () => { while (i < text.length && /\s/.test(text[i])) i++; };
  function value() {
    ws();
    const c = text[i];
    if (c === '{') {
      i++; const obj = {}; ws();
      if (text[i] === '}') { i++; return obj; }
      for (;;) {
        const key = value(); ws(); i++; /* : */
        obj[key] = value(); ws();
        if (text[i++] === '}') return obj;
      }
    }
    if (c === '[') {
      i++; const arr = []; ws();
      if (text[i] === ']') { i++; return arr; }
      for (;;) { arr.push(value()); ws(); if (text[i++] === ']') return arr; }
    }
    if (c === "'") {
      i++; let s = '';
      while (i < text.length && text[i] !== "'") { if (text[i] === '\\') i++; s += text[i++]; }
      i++; return s;
    }
    const m = /^-?[0-9.]+/.exec(text.slice(i));
    if (!m) throw new Error('bad answer');
    i += m[0].length; return Number(m[0]);
  }
  return value();
}

function query(type, extra) {
  let q = '?type=' + type + '&guid=' + encodeURIComponent(state.guid);
  if (state.password) q += '&password=' + encodeURIComponent(state.password);
  return q + (extra || '');
}

function encodePath(path) { return path.split('/').map(encodeURIComponent).join('/'); }

async function request(url, init) {
  const response = await fetch(url, init);
  if (response.status === 429) throw new Error('Too many wrong passwords. Wait a little and try again.');
  if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
  return parseNotation(await response.text());
}

function show(listing) {
  state.listing = listing;
  if (listing.guid) { state.guid = listing.guid; sessionStorage.setItem('guid', listing.guid); }
  document.getElementById('title').textContent = listing.title || 'Wi-Fi Sharing';
  const nav = document.getElementById('path');
  nav.textContent = '';
  let acc = '';
  const parts = [''].concat(state.dir.split('/').filter(Boolean));
  parts.forEach((part, k) => {
    acc = k === 0 ? '/' : (acc === '/' ? '' : acc) + '/' + part;
    const a = document.createElement('a');
    const target = acc;
    a.href = '#'; a.textContent = k === 0 ? 'Documents' : part;
    a.onclick = (e) => { e.preventDefault(); open(target); };
    nav.appendChild(a); nav.appendChild(document.createTextNode(' / '));
  });
  const login = document.getElementById('login');
  const body = document.querySelector('#items tbody');
  body.textContent = '';
  if (!listing.isSame) {
    if (listing.root && state.dir !== '/') { open('/'); return; }
    login.hidden = false;
    document.getElementById('detail').textContent = listing.detail;
    document.getElementById('password').focus();
    return;
  }
  login.hidden = true;
  const items = listing.items || [];
  document.getElementById('count').textContent = items.length + ' ' + (listing.itemtext || 'items');
  for (const item of items) {
    const tr = document.createElement('tr');
    const check = document.createElement('input');
    check.type = 'checkbox'; check.dataset.name = item.name; check.onchange = updateButtons;
    const icon = document.createElement('td');
    if (item.iconurl) { const img = document.createElement('img'); img.src = item.iconurl; img.alt = ''; icon.appendChild(img); }
    const name = document.createElement('td');
    const link = document.createElement('a');
    link.textContent = item.name + (item.ispass ? ' 🔒' : '');
    if (item.isdir) {
      link.href = '#'; link.className = 'folder';
      link.onclick = (e) => { e.preventDefault(); open((state.dir === '/' ? '' : state.dir) + '/' + item.name); };
    } else { link.href = item.url; link.target = '_blank'; link.rel = 'noopener'; }
    name.appendChild(link);
    const size = document.createElement('td'); size.className = 'size';
    size.textContent = item.isdir ? item.count + ' ' + (listing.itemtext || 'items') : formatSize(item.filesize);
    const date = document.createElement('td'); date.className = 'date'; date.textContent = item.modDate;
    const download = document.createElement('td');
    if (item.downloadurl) { const d = document.createElement('a'); d.href = item.downloadurl; d.textContent = 'Download'; download.appendChild(d); }
    const c0 = document.createElement('td'); c0.appendChild(check);
    tr.append(c0, icon, name, size, date, download);
    body.appendChild(tr);
  }
  updateButtons();
}

function formatSize(n) {
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let k = 0; while (n >= 1024 && k < units.length - 1) { n /= 1024; k++; }
  return (k ? n.toFixed(1) : n) + ' ' + units[k];
}

function chosen() { return [...document.querySelectorAll('#items input:checked')].map((c) => c.dataset.name); }
function updateButtons() {
  const none = chosen().length === 0;
  document.getElementById('delete').disabled = none;
  document.getElementById('zip').disabled = none || zipping;
}
function message(text) { document.getElementById('message').textContent = text || ''; }

async function open(dir) {
  if (dir !== state.dir) state.password = '';
  state.dir = dir;
  message('');
  try { show(await request(encodePath(dir) + query('list'))); } catch (e) { message(e.message); }
}

async function post(type, body) {
  try {
    const answer = await request(encodePath(state.dir) + query(type),
      { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body });
    if (answer.items !== undefined || answer.title !== undefined) { show(answer); return; }
    if (!answer.isSame) {
      // A locked item in the selection: its password, then the same request again.
      if (answer.detail) { message(answer.detail); return; }
      const pw = prompt((state.listing && state.listing.detail || 'Password') + ': ' + answer.dir);
      if (pw === null) return;
      state.password = pw; await post(type, body); state.password = '';
    }
  } catch (e) { message(e.message); }
}

document.getElementById('login').onsubmit = (e) => {
  e.preventDefault();
  state.password = document.getElementById('password').value;
  document.getElementById('password').value = '';
  open(state.dir).then(() => { state.password = ''; });
};
document.getElementById('up').onclick = () => {
  const parts = state.dir.split('/').filter(Boolean); parts.pop(); open('/' + parts.join('/'));
};
document.getElementById('newfolder').onclick = () => {
  const name = prompt('New folder');
  if (name) post('createdir', 'name0=' + encodeURIComponent(name));
};
document.getElementById('delete').onclick = () => {
  const names = chosen();
  if (!names.length || !confirm((state.listing && state.listing.ConfirmDelete) || 'Delete?')) return;
  post('delete', names.map((n, k) => 'item' + String(k).padStart(6, '0') + '=' +
    encodeURIComponent(encodeURIComponent(n))).join('&'));
};

// ---- Uploads: one raw request per file, named by its percent-encoded name ----

const uploadErrors = { 400: 'The name or the upload was refused.', 403: 'This folder is locked.',
  404: 'The folder is gone.', 507: 'There is not enough free space on the device.' };

function uploadFile(file) {
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', encodePath(state.dir) + query('upload'));
    xhr.setRequestHeader('Ajaxupload', '1');
    xhr.setRequestHeader('X-File-Name', encodeURIComponent(file.name));
    xhr.upload.onprogress = (e) => {
      if (e.lengthComputable) message(file.name + ': ' + Math.round(e.loaded * 100 / e.total) + ' %');
    };
    xhr.onload = () => resolve(xhr.status === 200 ? '' :
      file.name + ': ' + (uploadErrors[xhr.status] || xhr.status + ' ' + xhr.statusText));
    xhr.onerror = () => resolve(file.name + ': the upload was cut off.');
    xhr.send(file);
  });
}

document.getElementById('upload').onchange = async (e) => {
  const files = [...e.target.files];
  e.target.value = '';
  const failures = [];
  for (const file of files) { const failure = await uploadFile(file); if (failure) failures.push(failure); }
  await open(state.dir);
  message(failures.join(' '));
};

// ---- Zip downloads: start, poll the status, fetch the archive ----

async function pollZip() {
  const answer = parseNotation(await (await fetch(encodePath(state.dir) + query('status'))).text());
  message(answer.status);
  if (!answer.isFinished) { setTimeout(() => pollZip().catch((e) => message(e.message)), 500); return; }
  zipping = false;
  document.getElementById('cancelzip').hidden = true;
  updateButtons();
  if (answer.isCancel) message('The zip was cancelled.');
  else if (answer.error) message(answer.error);
  else if (answer.path) { message(''); window.location.href = encodePath(answer.path) + query('supportfile'); }
}

document.getElementById('zip').onclick = async () => {
  const names = chosen();
  if (!names.length) return;
  const body = names.map((n, k) => 'item' + String(k).padStart(6, '0') + '=' +
    encodeURIComponent(encodeURIComponent(n))).join('&');
  try {
    const response = await fetch(encodePath(state.dir) + query('zip'),
      { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body });
    if (response.status === 503) { message('The device is busy making other zips. Try again in a moment.'); return; }
    if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
    const answer = parseNotation(await response.text());
    if (!answer.isSame) { message(answer.detail || 'This needs the password of ' + answer.dir + '.'); return; }
    zipping = true;
    document.getElementById('cancelzip').hidden = false;
    updateButtons();
    await pollZip();
  } catch (e) { message(e.message); }
};

document.getElementById('cancelzip').onclick = () => { fetch(encodePath(state.dir) + query('status', '&cancel=1')); };

open('/');
