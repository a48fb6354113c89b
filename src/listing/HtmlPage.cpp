// The page needs nothing outside itself: the style and the script are
// inline and the content security policy forbids every other source, so
// opening it never touches the network.
//
// It stays quick at a million entries by making elements only for the rows
// in sight: the entries are kept in typed arrays (depth, subtree end,
// parent, kind), the open folders' rows in one array of indices, and a
// scroll draws the few dozen rows that show. Opening a folder inserts its
// visible descendants; a search goes through the names once and lists the
// hits, with their paths, the same way.

#include "HtmlPage.h"

namespace listing {

const std::string_view kHtmlPageHead = R"PAGE(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Ramulet</title>
<style>
html,body{margin:0;height:100%;font:14px/20px system-ui,"Noto Sans CJK JP","Yu Gothic UI",sans-serif;color:#1d2733;background:#fff}
body{display:flex;flex-direction:column}
header{padding:8px 12px;border-bottom:1px solid #d5dde6;background:#f3f7fb;display:flex;flex-wrap:wrap;gap:8px;align-items:center}
#root{font-weight:600;word-break:break-all;flex:1 1 320px}
#q{flex:0 1 260px;padding:3px 6px;font:inherit}
#info{color:#5a6b7d;flex-basis:100%}
#view{flex:1;overflow:auto;position:relative}
#spacer{width:1px}
#rows{position:absolute;left:0;right:0;top:0}
.r{position:absolute;left:0;right:0;height:20px;white-space:pre;display:flex;gap:12px;cursor:default;padding-right:12px}
.r:hover{background:#eef4fb}
.n{overflow:hidden;text-overflow:ellipsis;flex:0 1 auto}
.t{display:inline-block;width:16px;text-align:center;color:#5a6b7d;cursor:pointer}
.d .n{font-weight:600}
.c,.s,.m{color:#5a6b7d;flex:none}
.s{min-width:70px;text-align:right}
.x{color:#b3261e;flex:none}
.p{color:#5a6b7d;overflow:hidden;text-overflow:ellipsis}
</style>
</head>
<body>
<header><div id="root"></div><input id="q" type="search" placeholder="名前で検索" autocomplete="off"><div id="info"></div></header>
<div id="view"><div id="spacer"></div><div id="rows"></div></div>
<script id="meta" type="application/json">)PAGE";

const std::string_view kHtmlPageScript = R"PAGE(<script>
(function () {
'use strict';
const T0 = performance.now();
const meta = JSON.parse(document.getElementById('meta').textContent);
const data = JSON.parse(document.getElementById('data').textContent);
const fin = JSON.parse(document.getElementById('end').textContent);
let count = 1;
for (let k = 0; k < data.length; ++k) if (data[k][0] >= 0) ++count;
const depth = new Int32Array(count), end = new Int32Array(count), parent = new Int32Array(count);
const kind = new Uint8Array(count), open = new Uint8Array(count);
const name = new Array(count), rest = new Array(count), skip = new Map();
name[0] = meta.root; kind[0] = fin.rootEntered ? 1 : 2;
{
  const stack = [0];
  let i = 0;
  for (let k = 0; k < data.length; ++k) {
    const r = data[k];
    if (r[0] < 0) { skip.set(i, r[1]); continue; }
    ++i;
    while (depth[stack[stack.length - 1]] >= r[0] && stack.length > 1) end[stack.pop()] = i;
    depth[i] = r[0]; parent[i] = stack[stack.length - 1]; name[i] = r[1]; kind[i] = r[2];
    if (r.length > 3) rest[i] = r;
    stack.push(i);
  }
  while (stack.length) end[stack.pop()] = count;
}
const H = 20;
const view = document.getElementById('view'), rowsEl = document.getElementById('rows');
const spacer = document.getElementById('spacer'), q = document.getElementById('q'), info = document.getElementById('info');
document.getElementById('root').textContent = meta.root;
document.title = meta.root;
function children(i, out) { for (let j = i + 1; j < end[i]; j = end[j]) out.push(j); }
// The rows an open folder shows: its children, and theirs where open.
function shown(i, out) {
  for (let j = i + 1; j < end[i]; j = end[j]) { out.push(j); if (open[j]) shown(j, out); }
}
let vis = [];
open[0] = 1; shown(0, vis);
let hits = null;
function sizeText(v) {
  if (v === null || v === undefined) return '?';
  if (meta.size === 'bytes') return String(v);
  if (v < 1024) return v + ' B';
  const units = ['KB', 'MB', 'GB', 'TB', 'PB', 'EB'];
  let u = -1, x = v;
  while (x >= 1024 && u < units.length - 1) { x /= 1024; ++u; }
  const whole = Math.floor(x);
  return (whole < 10 ? (Math.floor(x * 10) / 10).toFixed(1) : String(whole)) + ' ' + units[u];
}
function two(n) { return n < 10 ? '0' + n : String(n); }
function dateText(s) {
  if (s === null || s === undefined) return '?';
  const d = new Date(s * 1000);
  return d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + ' ' + two(d.getHours()) + ':' + two(d.getMinutes());
}
function pathOf(i) {
  const parts = [];
  for (let p = parent[i]; p > 0; p = parent[p]) parts.push(name[p]);
  parts.push(meta.root);
  return parts.reverse().join(meta.separator);
}
function cell(cls, text) { const e = document.createElement('span'); e.className = cls; e.textContent = text; return e; }
function rowFor(i, withPath) {
  const e = document.createElement('div');
  const folder = kind[i] !== 0;
  e.className = folder ? 'r d' : 'r';
  e.dataset.i = i;
  const lead = document.createElement('span');
  lead.style.paddingLeft = (withPath ? 4 : (depth[i] - 1) * 18 + 4) + 'px';
  const t = cell('t', folder && !withPath && kind[i] === 1 ? (open[i] ? '▼' : '▶') : '');
  lead.appendChild(t);
  e.appendChild(lead);
  e.appendChild(cell('n', name[i] + (folder ? meta.separator : '')));
  const r = rest[i];
  if (folder && meta.counts && r && r.length > 5) e.appendChild(cell('c', '(ファイル ' + r[5] + '、フォルダー ' + r[6] + ')'));
  if (meta.size !== 'none') e.appendChild(cell('s', folder ? '' : sizeText(r ? r[3] : null)));
  if (meta.date) e.appendChild(cell('m', dateText(r ? r[4] : null)));
  if (skip.has(i)) e.appendChild(cell('x', skip.get(i)));
  if (withPath) e.appendChild(cell('p', pathOf(i)));
  return e;
}
function list() { return hits || vis; }
function render() {
  const items = list();
  spacer.style.height = items.length * H + 'px';
  const first = Math.max(0, Math.floor(view.scrollTop / H) - 5);
  const last = Math.min(items.length, Math.ceil((view.scrollTop + view.clientHeight) / H) + 5);
  const frag = document.createDocumentFragment();
  for (let k = first; k < last; ++k) {
    const e = rowFor(items[k], hits !== null);
    e.style.top = k * H + 'px';
    frag.appendChild(e);
  }
  rowsEl.replaceChildren(frag);
}
function toggle(i) {
  if (kind[i] !== 1) return;
  const at = vis.indexOf(i);
  if (open[i]) {
    let k = at + 1;
    while (k < vis.length && depth[vis[k]] > depth[i]) ++k;
    vis.splice(at + 1, k - at - 1);
    open[i] = 0;
  } else {
    open[i] = 1;
    const add = [];
    shown(i, add);
    vis = vis.slice(0, at + 1).concat(add, vis.slice(at + 1));
  }
  render();
}
function reveal(i) {
  for (let p = parent[i]; p > 0; p = parent[p]) open[p] = 1;
  vis = []; shown(0, vis);
  q.value = ''; hits = null; status();
  view.scrollTop = Math.max(0, vis.indexOf(i) * H - view.clientHeight / 2);
  render();
}
let lower = null;
function search(text) {
  const needle = text.toLowerCase();
  if (!needle) { hits = null; status(); render(); return; }
  if (!lower) { lower = new Array(count); for (let i = 1; i < count; ++i) lower[i] = name[i].toLowerCase(); }
  const found = [];
  for (let i = 1; i < count; ++i) if (lower[i].indexOf(needle) >= 0) found.push(i);
  hits = found;
  view.scrollTop = 0;
  status();
  render();
}
function status() {
  let text = 'フォルダー ' + fin.folders + '、ファイル ' + fin.files;
  if (!fin.complete) text += '（一覧は最後まで作成されていません）';
  if (hits) text += ' — 検索: ' + hits.length + ' 件';
  info.textContent = text;
}
rowsEl.addEventListener('click', function (ev) {
  const row = ev.target.closest('.r');
  if (!row) return;
  const i = Number(row.dataset.i);
  if (hits) reveal(i); else toggle(i);
});
view.addEventListener('scroll', function () { requestAnimationFrame(render); });
window.addEventListener('resize', render);
let timer = 0;
q.addEventListener('input', function () { clearTimeout(timer); timer = setTimeout(function () { search(q.value); }, 120); });
status();
render();
const T1 = performance.now();
// For tests and benchmarks: the page's own account of itself.
window.ramulet = {
  ready: T1, parse: T1 - T0, entries: count - 1,
  open: function (path) {
    let i = 0;
    for (const part of path) { const kids = []; children(i, kids); i = kids.find(function (j) { return name[j] === part; }); if (i === undefined) return false; if (!open[i]) toggle(i); }
    return true;
  },
  search: function (text) { q.value = text; search(text); return hits.map(pathOf).map(function (p, k) { return p + meta.separator + name[hits[k]]; }); },
  rows: function () { return Array.from(rowsEl.children).map(function (e) { return e.querySelector('.n').textContent; }); },
};
const test = /[#&]selftest=([^&]*)/.exec(location.hash);
if (test) {
  const out = { entries: count - 1, ready: Math.round(T1) };
  const want = decodeURIComponent(test[1]).split('/').filter(Boolean);
  out.opened = window.ramulet.open(want.slice(0, -1));
  out.rows = window.ramulet.rows();
  const t = performance.now();
  out.hits = window.ramulet.search(want[want.length - 1] || '');
  out.searchMs = Math.round(performance.now() - t);
  out.hitRows = window.ramulet.rows().length;
  const pre = document.createElement('pre');
  pre.id = 'selftest';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
}
})();
</script>
</body>
</html>
)PAGE";

} // namespace listing
