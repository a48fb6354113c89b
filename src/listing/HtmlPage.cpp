// The page needs nothing outside itself: the style and the script are
// inline and the content security policy forbids every other source, so
// opening it never touches the network.
//
// It stays quick and light at a million entries:
//  - the data comes in chunks (HtmlWriter.cpp), each taken in by a call
//    right after it while the browser is still reading the rest, and
//    removed from the document once read, so its text is not kept twice;
//  - the entries live in typed arrays (depth, subtree end, parent, kind,
//    columns) and the names in one string per chunk, as the chunk brought
//    them, with each name's start in it; a name becomes a string of its
//    own only when its row is drawn;
//  - the first rows are drawn as soon as the first chunk is in;
//  - only the rows in sight are elements: the open folders' rows are one
//    array of indices, and a scroll draws the few dozen that show;
//  - a search runs one case-insensitive regular expression over each
//    chunk's names, which needs no lower-cased copy of them (folding case
//    per character, as the window's find does).
// Clicks and searches wait for the last chunk (the tree is not whole
// before it).
// A page of several roots (a catalogue) has one meta, chunks and end per
// root: each root is an entry of its own below entry 0, the catalogue, so
// the tree, the search and the hits' paths work over all of them alike.

#include "HtmlPage.h"

namespace listing {

// Stops inside an open body: the caller writes the data after it. Each data element must be
// directly followed by its script calling window.ramulet.begin, chunk or end, because take()
// parses the element just before the running script and then removes both. The order is begin,
// chunks, end, repeated per root in a catalogue. In a chunk, code % 3 is the entry's kind and the
// quotient says how far the depth goes back: after depth 2, code 4 means kind 1 and depth 2 + 1 -
// 1 = 2. The names in n are each ended by a line break.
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
#view,#hitview{flex:1;overflow:auto;position:relative}
#hitview{flex:0 1 auto;max-height:35vh;border-bottom:1px solid #d5dde6;background:#fbfcfe}
#spacer,#hitspacer{width:1px}
#rows,#hitrows{position:absolute;left:0;right:0;top:0}
.r.sel{background:#d3e5fa}
.r{position:absolute;left:0;right:0;height:20px;white-space:pre;display:flex;gap:12px;cursor:default;padding-right:12px}
.r:hover{background:#eef4fb}
.n{overflow:hidden;text-overflow:ellipsis;flex:0 1 auto}
.t{display:inline-block;width:16px;text-align:center;color:#5a6b7d;cursor:pointer}
.d .n{font-weight:600}
.c,.m{color:#5a6b7d;flex:none}
.s{color:#5a6b7d;flex:none;width:80px;text-align:right}
.m{width:130px}
.time-second .m{width:21ch}
.time-iso .m{width:30ch}
.size-bytes .s{width:21ch}
.g{flex:1 0 0}
.x{color:#b3261e;flex:none}
.p{color:#5a6b7d;overflow:hidden;text-overflow:ellipsis;flex:0 1 auto}
.r.add .n{color:#1a7f37}
.r.rem .n{color:#b3261e;text-decoration:line-through}
.r.chg .n{color:#9a6700}
a.n{color:#0b57d0;text-decoration:none}
a.n:hover{text-decoration:underline}
.o{color:#0b57d0;flex:none}
#linknote{color:#5a6b7d;flex-basis:100%}
#notice{padding:6px 12px;border-bottom:1px solid #e8c9c6;background:#fdf4f3;color:#b3261e;max-height:30vh;overflow:auto;word-break:break-all}
#notice ul{margin:2px 0 0;padding-left:20px}
#notice .f{display:block;font-weight:600}
#notice .h{display:block}
#notice li span{color:#1d2733}
#heads{display:flex;gap:12px;height:20px;padding:0 12px 0 26px;border-bottom:1px solid #d5dde6;color:#5a6b7d;font-size:12px}
#heads .s{cursor:pointer;user-select:none}
</style>
<script>
(function () {
'use strict';
const H = 20;
let meta = null, fin = null, ready = false, firstRows = null, T1 = 0;
let cap = 0, count = 1;
let depth, end, parent, kind, open, start, size, mtime, files, folders;
// With a time style (meta.time "second" or "iso"), mtime holds seconds of
// the listing's local clock, and with "iso" zone its offset from UTC.
let zone;
const parts = [], partFirst = [];
const skip = new Map(), stack = [0];
// Folders holding more entries than the file limit: the text's line for
// their contents, shown beside their row.
const omitted = new Map();
// Entries whose name on disk is not their shown name; sizes above 2^53, as
// their digits.
const real = new Map(), bigSize = new Map();
// A link's target, and a folder listed before (its first line's path), by entry.
const linkTo = new Map(), listedAt = new Map();
// With folder totals: the folders whose total is a lower bound. A click on
// the size column's head orders every folder's rows by size, biggest first
// (ties in the listing's order), and a second click back.
const lower = new Set(), bySizeKids = new Map();
let bySize = false;
// With extensions left out: per entry, the extension the line leaves out
// (its number in extList; 0 none).
const extList = [''], extNumber = new Map();
let ext = null;
let prevDepth = 0, prevMinute = 0;
let vis = [], hits = null, drawnDuringLoad = 0, pending = null;
// The roots: each {i: its entry (0 in a page of one root), meta, fin}. In
// a catalogue the entries a chunk brings are one level below their root's
// entry, and the skipped and omitted reports count from it (base).
const roots = [], rootAt = new Map(), partLast = [];
let cat = false, base = 0;
// A catalogue whose listing was stopped before its last root.
let stopped = false;
// With --file-links: the names on disk that are not UTF-8, percent-encoded.
const urlName = new Map();
let view, rowsEl, spacer, q, info, hitView, hitRowsEl, hitSpacer;
// The entry last shown from the hits: its row is highlighted in the tree.
let marked = -1;

function grow(need) {
  if (need <= cap) return;
  const n = Math.max(need, cap * 2, 1024);
  const more = function (a, T) { const b = new T(n); if (a) b.set(a); return b; };
  depth = more(depth, Int32Array); end = more(end, Int32Array); parent = more(parent, Int32Array);
  kind = more(kind, Uint8Array); open = more(open, Uint8Array); start = more(start, Int32Array);
  if (meta.size !== 'none') size = more(size, Float64Array);
  if (meta.date) mtime = more(mtime, Float64Array);
  if (meta.time === 'iso') zone = more(zone, Float64Array);
  if (meta.counts) { files = more(files, Float64Array); folders = more(folders, Float64Array); }
  if (meta.strip) ext = more(ext, Int32Array);
  cap = n;
}
// The data element before the calling script, parsed; both leave the page.
function take() {
  const me = document.currentScript, el = me.previousElementSibling;
  const value = JSON.parse(el.textContent);
  el.remove(); me.remove();
  return value;
}
// The chunk that holds entry i's name.
function partOf(i) {
  let lo = 0, hi = partFirst.length - 1;
  while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (partFirst[mid] <= i) lo = mid; else hi = mid - 1; }
  return lo;
}
// Where entry i's name ends in its chunk's names.
function nameEnd(i, c) { return i === partLast[c] ? parts[c].length : start[i + 1] - 1; }
function name(i) {
  if (i === 0) return cat ? 'カタログ' : meta.root;
  if (cat && rootAt.has(i)) return roots[rootAt.get(i)].meta.label;
  const c = partOf(i);
  return parts[c].substring(start[i], nameEnd(i, c));
}
function realName(i) {
  const r = real.get(i);
  if (r !== undefined) return r;
  return ext !== null && ext[i] ? name(i) + extList[ext[i]] : name(i);
}

function begin() {
  const m = take();
  if (meta !== null) { part(m); return; }
  meta = m;
  view = document.getElementById('view'); rowsEl = document.getElementById('rows');
  spacer = document.getElementById('spacer'); q = document.getElementById('q'); info = document.getElementById('info');
  hitView = document.getElementById('hitview'); hitRowsEl = document.getElementById('hitrows');
  hitSpacer = document.getElementById('hitspacer');
  document.getElementById('root').textContent = meta.root;
  document.title = meta.root;
  grow(2);
  open[0] = 1; kind[0] = 1;
  const heads = document.getElementById('heads');
  heads.hidden = meta.size === 'none';
  if (!meta.date) document.getElementById('datehead').remove();
  // The date column as wide as its form (seconds, ISO 8601 with the offset).
  if (meta.time) document.body.classList.add('time-' + meta.time);
  // Whole bytes take up to 19 digits.
  document.body.classList.add('size-' + meta.size);
  info.textContent = '読み込み中…';
  if (meta.catalogue) { cat = true; part(meta); } else roots.push({ i: 0, meta: meta, fin: null });
  if (meta.href) document.getElementById('linknote').hidden = false;
}
// A catalogue's next root: its entry, open, below the catalogue.
function part(m) {
  grow(count + 2);
  base = count++;
  while (stack.length > 1) end[stack.pop()] = base;
  depth[base] = 1; kind[base] = 1; open[base] = 1; parent[base] = 0; start[base] = 0;
  stack.push(base);
  vis.push(base);
  rootAt.set(base, roots.length);
  roots.push({ i: base, meta: m, fin: null });
  prevDepth = 0; prevMinute = 0;
  if (meta.counts) files[base] = -1;
  const labels = roots.map(function (r) { return r.meta.label; }).join('、');
  document.getElementById('root').textContent = 'カタログ: ' + labels;
  document.title = labels;
}
// The root entry i belongs to.
function rootOf(i) {
  let lo = 0, hi = roots.length - 1;
  while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (roots[mid].i <= i) lo = mid; else hi = mid - 1; }
  return roots[lo];
}
function chunk() {
  const c = take(), t = c.t, n = t.length, text = c.n;
  grow(count + n + 1);
  if (n) { parts.push(text); partFirst.push(count); partLast.push(count + n - 1); }
  const up = cat ? 1 : 0;
  const s = c.s, m = c.m, cc = c.c, e = c.e, z = c.z;
  // The chunk's extension numbers as the page's.
  const exts = e ? c.ex.map(function (x) {
    let g = extNumber.get(x);
    if (g === undefined) { g = extList.length; extList.push(x); extNumber.set(x, g); }
    return g;
  }) : null;
  let p = 0, f = 0;
  for (let k = 0; k < n; ++k) {
    const i = count + k;
    start[i] = p;
    p = text.indexOf('\n', p) + 1;
    const code = t[k], kd = code % 3, d = prevDepth + 1 - (code - kd) / 3, at = d + up;
    prevDepth = d;
    while (stack.length > 1 && depth[stack[stack.length - 1]] >= at) end[stack.pop()] = i;
    depth[i] = at; kind[i] = kd; parent[i] = stack[stack.length - 1];
    stack.push(i);
    if (d === 1) vis.push(i);
    if (s) { const v = s[k]; if (typeof v === 'string') { bigSize.set(i, v); size[i] = Number(v); } else size[i] = v; }
    if (m) { const v = m[k]; if (v === null) mtime[i] = NaN; else { prevMinute += v; mtime[i] = prevMinute; } }
    if (z) zone[i] = z[k];
    if (cc && kd !== 0) { files[i] = cc[f++]; folders[i] = cc[f++]; }
    if (e) ext[i] = e[k] ? exts[e[k] - 1] : 0;
  }
  for (const r of c.r) real.set(count + r[0], r[1]);
  if (c.l) for (const l of c.l) linkTo.set(count + l[0], l[1]);
  if (c.a) for (const a of c.a) listedAt.set(count + a[0], a[1]);
  if (c.lb) for (const k of c.lb) lower.add(count + k);
  if (c.u) for (const u of c.u) urlName.set(count + u[0], u[1]);
  count += n;
  for (const x of c.x) skip.set(base + x[0], x[1]);
  if (c.o) for (const o of c.o) omitted.set(base + o[0], o[1]);
  info.textContent = '読み込み中… ' + (count - 1) + ' 件';
  if (drawnDuringLoad * H < view.clientHeight + H && vis.length > drawnDuringLoad) {
    render();
    drawnDuringLoad = vis.length;
    if (firstRows === null) firstRows = performance.now();
  }
}
function finish() {
  const f = take();
  roots[roots.length - 1].fin = f;
  if (cat) kind[base] = f.rootEntered ? 1 : 2;
  if (f.more) return; // another root follows
  whole(f);
}
// The tree is whole: the last root's end came (or, in a catalogue whose
// listing was stopped after a root, the document ended before the next).
function whole(f) {
  fin = f;
  while (stack.length) end[stack.pop()] = count;
  kind[0] = cat || fin.rootEntered ? 1 : 2;
  ready = true;
  status();
  notice();
  render();
  if (firstRows === null) firstRows = performance.now();
  T1 = performance.now();
  if (pending !== null) search(pending);
  selfTest();
}

// The rows an open folder shows: its children, and theirs where open. The
// entries are in walk order, so skipping a closed folder's subtree is a
// jump to its end.
function shown(i, out) {
  if (!bySize) {
    for (let j = i + 1, stop = end[i]; j < stop; j = open[j] ? j + 1 : end[j]) out.push(j);
    return;
  }
  // By size: each open folder's children in that order, without recursion
  // (a tree may be deeper than the script's stack).
  const todo = [[kidsBySize(i), 0]];
  while (todo.length) {
    const top = todo[todo.length - 1];
    if (top[1] === top[0].length) { todo.pop(); continue; }
    const j = top[0][top[1]++];
    out.push(j);
    if (open[j] && kind[j] === 1) todo.push([kidsBySize(j), 0]);
  }
}
function kidsBySize(i) {
  let kids = bySizeKids.get(i);
  if (kids === undefined) {
    kids = []; children(i, kids);
    kids.sort(function (a, b) { return size[b] - size[a] || a - b; });
    bySizeKids.set(i, kids);
  }
  return kids;
}
function sortBySize(on) {
  bySize = on;
  bySizeKids.clear();
  document.getElementById('bysize').textContent = on ? 'サイズ ▼' : 'サイズ';
  vis = []; shown(0, vis);
  render();
}
function children(i, out) { for (let j = i + 1; j < end[i]; j = end[j]) out.push(j); }
// Entry i's size as the text's column shows it, in whole numbers (BigInt)
// as the listing reckons it, so that no size loses a digit.
function sizeText(i) {
  const big = bigSize.get(i), v = big === undefined ? size[i] : big;
  if (v === undefined || v === -1) return '?';
  const b = BigInt(v);
  if (meta.size === 'bytes') return b.toString();
  if (b < 1024n) return b + ' B';
  const units = ['KB', 'MB', 'GB', 'TB', 'PB', 'EB'];
  let shift = 10n, u = 0;
  while (u + 1 < units.length && (b >> (shift + 10n)) !== 0n) { shift += 10n; ++u; }
  const whole = b >> shift;
  let text = whole.toString();
  if (whole < 10n) text += '.' + (((b - (whole << shift)) * 10n) >> shift).toString();
  return text + ' ' + units[u];
}
function two(n) { return n < 10 ? '0' + n : String(n); }
// The listing's local minute (see HtmlWriter.cpp), read on a clock without
// a zone, so that the page shows the text's date wherever it is opened.
function dateText(minute) {
  if (minute === undefined || Number.isNaN(minute)) return '?';
  const d = new Date(minute * 60000), y = String(d.getUTCFullYear());
  return '0000'.slice(y.length) + y + '-' + two(d.getUTCMonth() + 1) + '-' + two(d.getUTCDate()) + ' ' + two(d.getUTCHours()) + ':' + two(d.getUTCMinutes());
}
// The same to the second (meta.time "second"), or in ISO 8601 with the
// offset ("iso"), as the text's column shows it.
function timeText(second, offset) {
  if (second === undefined || Number.isNaN(second)) return '?';
  const d = new Date(second * 1000), y = String(d.getUTCFullYear());
  const iso = meta.time === 'iso';
  let text = '0000'.slice(y.length) + y + '-' + two(d.getUTCMonth() + 1) + '-' + two(d.getUTCDate()) + (iso ? 'T' : ' ') + two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) + ':' + two(d.getUTCSeconds());
  if (!iso) return text;
  const a = Math.abs(offset);
  text += (offset < 0 ? '-' : '+') + two(Math.floor(a / 3600) % 100) + ':' + two(Math.floor(a / 60) % 60);
  if (a % 60) text += ':' + two(a % 60);
  return text;
}
// Entry i's path by the names on disk.
function pathOf(i) {
  const r = rootOf(i);
  if (i === r.i) return r.meta.root;
  const parts = [realName(i)];
  for (let p = parent[i]; p > r.i; p = parent[p]) parts.push(realName(p));
  parts.push(r.meta.root);
  return parts.reverse().join(meta.separator);
}
// With --file-links: the link of entry i, its root's URL and the names on
// disk percent-encoded (as UTF-8, or as the bytes of a name that is not).
function hrefOf(i) {
  const r = rootOf(i), parts = [];
  for (let p = i; p > r.i; p = parent[p]) {
    const u = urlName.get(p);
    parts.push(u !== undefined ? u : encodeURIComponent(realName(p)));
  }
  return r.meta.href + parts.reverse().join('/') + (kind[i] !== 0 && i > r.i ? '/' : '');
}
function grouped(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ','); }
// What a root's listing says of itself: when it was made, its totals or why it failed.
function rootText(r) {
  const f = r.fin;
  const said = [];
  if (r.meta.listed !== undefined) said.push('一覧の作成: ' + r.meta.listed.replace('T', ' '));
  if (f === null) return said.join(' — ');
  if (f.failure !== undefined) said.push('失敗: ' + f.failure);
  else said.push((f.stopped ? '中止: ' : '') + f.totals + (f.complete ? '' : '（一覧は最後まで作成されていません）'));
  return said.join(' — ');
}
function cell(cls, text) { const e = document.createElement('span'); e.className = cls; e.textContent = text; return e; }
// The name, a link to the file with --file-links.
function nameCell(i, text) {
  if (!meta.href) return cell('n', text);
  const a = document.createElement('a');
  a.className = 'n'; a.href = hrefOf(i); a.textContent = text;
  return a;
}
function rowFor(i, withPath) {
  const e = document.createElement('div');
  const folder = kind[i] !== 0;
  e.className = folder ? 'r d' : 'r';
  // A comparison's page: the sign a change's name starts with gives its colour.
  if (meta.changes && i > 0) {
    const sign = name(i).slice(0, 2);
    if (sign === '+ ') e.className += ' add'; else if (sign === '- ') e.className += ' rem'; else if (sign === '~ ') e.className += ' chg';
  }
  e.dataset.i = i;
  const r = cat || meta.href ? rootOf(i) : null;
  if (cat && i === r.i) {
    // A catalogue's root: its label, its path, its listing's date and totals.
    e.className += ' rootrow';
    const lead = document.createElement('span');
    lead.style.paddingLeft = '4px';
    lead.appendChild(cell('t', !withPath && kind[i] === 1 && end[i] > i + 1 ? (open[i] ? '▼' : '▶') : ''));
    e.appendChild(lead);
    e.appendChild(nameCell(i, r.meta.label));
    if (r.meta.label !== r.meta.root) e.appendChild(cell('p', r.meta.root));
    e.appendChild(cell('c rt', rootText(r)));
    if (skip.has(i) && r.fin && r.fin.rootEntered) e.appendChild(cell('x', skip.get(i)));
    if (omitted.has(i)) e.appendChild(cell('c', omitted.get(i)));
    e.appendChild(cell('g', ''));
    return e;
  }
  const lead = document.createElement('span');
  lead.style.paddingLeft = (withPath ? 4 : (depth[i] - 1) * 18 + 4) + 'px';
  const opens = folder && !withPath && kind[i] === 1 && end[i] > i + 1;
  lead.appendChild(cell('t', opens ? (open[i] ? '▼' : '▶') : ''));
  e.appendChild(lead);
  e.appendChild(nameCell(i, name(i) + (folder ? meta.separator : '')));
  if (linkTo.has(i)) e.appendChild(cell('c l', '-> ' + linkTo.get(i)));
  if (listedAt.has(i)) e.appendChild(cell('c l', '→ 既出: ' + listedAt.get(i)));
  if (folder && meta.counts && files[i] >= 0) e.appendChild(cell('c', '(ファイル ' + files[i] + '、フォルダー ' + folders[i] + ')'));
  if (skip.has(i)) e.appendChild(cell('x', skip.get(i)));
  if (omitted.has(i)) e.appendChild(cell('c', omitted.get(i)));
  if (withPath && cat) e.appendChild(cell('o', '[' + r.meta.label + ']'));
  if (withPath) e.appendChild(cell('p', pathOf(i)));
  e.appendChild(cell('g', ''));
  if (meta.size !== 'none') e.appendChild(cell('s', !folder ? sizeText(i) : meta.totals ? (lower.has(i) ? '\u2265 ' : '') + sizeText(i) : ''));
  if (meta.date) e.appendChild(cell('m', meta.time ? timeText(mtime[i], zone ? zone[i] : 0) : dateText(mtime[i])));
  return e;
}
// A pane is never made taller than kMaxSpace px (browsers stop somewhere
// past 10^7: a catalogue's millions of rows would not all be reached):
// past it, the scroll bar stands for the rows in proportion.
const kMaxSpace = 8000000;
// The pixel of the full list of n rows at pane's top.
function listTop(pane, n) {
  const full = n * H, room = Math.min(full, kMaxSpace) - pane.clientHeight;
  if (full <= kMaxSpace || room <= 0) return pane.scrollTop;
  return Math.min(1, pane.scrollTop / room) * (full - pane.clientHeight);
}
// The pane scrolled so that pixel y of its full list of n rows is at its top.
function scrollToRow(pane, n, y) {
  const full = n * H, room = Math.min(full, kMaxSpace) - pane.clientHeight;
  pane.scrollTop = full <= kMaxSpace || room <= 0 ? y : y / (full - pane.clientHeight) * room;
}
// The rows of items in sight in pane (the tree, or the hits with their paths).
function draw(pane, rowsIn, space, items, withPath) {
  space.style.height = Math.min(items.length * H, kMaxSpace) + 'px';
  const top = listTop(pane, items.length), shift = pane.scrollTop - top;
  const first = Math.max(0, Math.floor(top / H) - 5);
  const last = Math.min(items.length, Math.ceil((top + pane.clientHeight) / H) + 5);
  const frag = document.createDocumentFragment();
  for (let k = first; k < last; ++k) {
    const e = rowFor(items[k], withPath);
    if (!withPath && items[k] === marked) e.className += ' sel';
    e.style.top = k * H + shift + 'px';
    frag.appendChild(e);
  }
  rowsIn.replaceChildren(frag);
}
// The tree, and above it the hits of a search while there is one.
function render() {
  hitView.hidden = hits === null;
  if (hits) draw(hitView, hitRowsEl, hitSpacer, hits, true);
  draw(view, rowsEl, spacer, vis, false);
}
// 展開 / 折りたたみ: every folder open, or only the root's entries shown.
function openAll(on) {
  for (let i = 1; i < count; ++i) if (kind[i] === 1) open[i] = on ? 1 : 0;
  vis = []; shown(0, vis);
  render();
}
function toggle(i) {
  if (kind[i] !== 1 || end[i] === i + 1) return;
  const at = vis.indexOf(i);
  if (at < 0) return;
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
// A hit shown in the tree: the folders above it opened, its row marked and
// in sight; the search and its hits stay.
function reveal(i) {
  for (let p = parent[i]; p > 0; p = parent[p]) open[p] = 1;
  vis = []; shown(0, vis);
  marked = i;
  render();
  scrollToRow(view, vis.length, Math.max(0, vis.indexOf(i) * H - view.clientHeight / 2));
  render();
}
// The entry of chunk c whose name holds offset at of the chunk's names,
// knowing that it is entry from or one after it: a gallop from there, so
// that a search with hits in most names takes a step or two each.
function entryFrom(c, at, from) {
  const last = partLast[c];
  let lo = from, step = 1;
  while (lo + step <= last && start[lo + step] <= at) { lo += step; step *= 2; }
  let hi = Math.min(last, lo + step - 1);
  while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (start[mid] <= at) lo = mid; else hi = mid - 1; }
  return lo;
}
function search(text) {
  if (!text) { hits = null; status(); render(); return; }
  // The hits' entries in a typed array: millions of them held in a plain
  // array kept the browser a gigabyte above its size after the search.
  let found = new Int32Array(1024), n = 0;
  // No name holds a line break.
  if (text.indexOf('\n') < 0) {
    const pattern = new RegExp(text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&'), 'giu');
    for (let c = 0; c < parts.length; ++c) {
      pattern.lastIndex = 0;
      // test() leaves no match object behind (a search that finds
      // millions would make millions); a match lies inside one name, so
      // its last character names the entry.
      for (let from = partFirst[c], names = parts[c]; pattern.test(names);) {
        const i = entryFrom(c, pattern.lastIndex - 1, from);
        from = i + 1;
        if (n === found.length) { const more = new Int32Array(n * 2); more.set(found); found = more; }
        found[n++] = i;
        pattern.lastIndex = nameEnd(i, c) + 1;
      }
    }
  }
  hits = found.subarray(0, n);
  hitView.hidden = false;
  hitView.scrollTop = 0;
  status();
  render();
}
function status() {
  // The listing's own totals line (with a size column, the size too).
  let text = fin.totals;
  if (cat) {
    // Each root's own totals are on its row.
    let fo = 0, fi = 0;
    for (const r of roots) if (r.fin) { fo += r.fin.folders; fi += r.fin.files; }
    text = 'ルート ' + roots.length + ' 件、フォルダー ' + grouped(fo) + '、ファイル ' + grouped(fi);
    if (stopped || fin.stopped) text = '中止: ' + text + '（一覧は最後まで作成されていません）';
  } else if (fin.failure !== undefined) text = '失敗: ' + fin.failure;
  else if (fin.stopped) text = '中止: ' + text + '（一覧は最後まで作成されていません）';
  else if (!fin.complete) text += '（一覧は最後まで作成されていません）';
  if (hits) text += ' — 検索: ' + hits.length + ' 件';
  info.textContent = text;
}
// Above the tree, what the listing lacks: the reason a root could not be
// read, the folders not read (path and reason, the first kNoticeMax).
const kNoticeMax = 1000;
function notice() {
  const el = document.getElementById('notice');
  el.replaceChildren();
  for (const r of roots) {
    if (r.fin.failure !== undefined) el.appendChild(cell('f', r.meta.root + ': ' + r.fin.failure));
    if (omitted.has(r.i)) el.appendChild(cell('h', r.meta.root + ': ' + omitted.get(r.i)));
  }
  const listed = [];
  for (const [i, why] of skip) if (!(rootAt.has(i) || i === 0) || rootOf(i).fin.rootEntered) listed.push([i, why]);
  if (listed.length) {
    el.appendChild(cell('h', '開けなかったフォルダー ' + listed.length + ' 件'));
    const list = document.createElement('ul');
    for (const [i, why] of listed.slice(0, kNoticeMax)) {
      const li = document.createElement('li');
      li.appendChild(cell('', pathOf(i) + ': '));
      li.appendChild(document.createTextNode(why));
      list.appendChild(li);
    }
    if (listed.length > kNoticeMax) {
      const li = document.createElement('li');
      li.textContent = '… ほか ' + (listed.length - kNoticeMax) + ' 件';
      list.appendChild(li);
    }
    el.appendChild(list);
  }
  el.hidden = el.childNodes.length === 0;
}
document.addEventListener('DOMContentLoaded', function () {
  if (!ready && roots.length && roots[roots.length - 1].fin) {
    stopped = true;
    whole(roots[roots.length - 1].fin);
  }
  rowsEl.addEventListener('click', function (ev) {
    if (!ready || ev.target.closest('a')) return;
    const row = ev.target.closest('.r');
    if (row) toggle(Number(row.dataset.i));
  });
  hitRowsEl.addEventListener('click', function (ev) {
    if (!ready || ev.target.closest('a')) return;
    const row = ev.target.closest('.r');
    if (row) reveal(Number(row.dataset.i));
  });
  document.getElementById('expand').addEventListener('click', function () { if (ready) openAll(true); });
  document.getElementById('collapse').addEventListener('click', function () { if (ready) openAll(false); });
  document.getElementById('bysize').addEventListener('click', function () { if (ready) sortBySize(!bySize); });
  view.addEventListener('scroll', function () { requestAnimationFrame(render); });
  hitView.addEventListener('scroll', function () { requestAnimationFrame(render); });
  window.addEventListener('resize', render);
  let timer = 0;
  q.addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(function () { if (ready) search(q.value); else pending = q.value; }, 120);
  });
});
const kHitsMax = 1000;
// For tests and benchmarks: the page's own account of itself (#selftest=PATH
// opens PATH's folders, searches its last name and writes what it saw).
function selfTest() {
  const test = /[#&]selftest=([^&]*)/.exec(location.hash);
  if (!test) return;
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  const out = { entries: count - 1, ready: Math.round(T1), firstRows: Math.round(firstRows),
                firstPaint: paint ? Math.round(paint.startTime) : null,
                info: info.textContent, notice: document.getElementById('notice').textContent };
  const want = decodeURIComponent(test[1]).split('/').filter(Boolean);
  // &bysize: the rows ordered by size, as a click on the column's head does.
  if (/&bysize\b/.test(location.hash)) sortBySize(true);
  out.opened = window.ramulet.open(want.slice(0, -1));
  out.rows = window.ramulet.rows();
  // The rows' name, link, size and date cells, as shown.
  out.cells = Array.from(rowsEl.children).map(function (e) {
    return Array.from(e.querySelectorAll('.n,.l,.rt,.s,.m')).map(function (c) { return c.textContent; }).join('|');
  });
  // With --file-links, the rows' links.
  if (meta.href) {
    out.links = Array.from(rowsEl.querySelectorAll('a.n')).map(function (a) { return a.getAttribute('href'); });
    const note = document.getElementById('linknote');
    out.linkNote = note.hidden ? null : note.textContent;
  }
  // Size and date cells too narrow for what they show.
  out.clipped = Array.from(rowsEl.querySelectorAll('.s,.m')).filter(function (c) {
    return c.scrollWidth > c.clientWidth;
  }).length;
  // The rows' classes: a comparison's page colours its changes by them.
  out.classes = Array.from(rowsEl.children).map(function (e) { return e.className; });
  // The search as a user waits for it (the hits found and drawn); their
  // paths (the first kHitsMax) are made after.
  const t = performance.now();
  q.value = want[want.length - 1] || ''; search(q.value);
  out.searchMs = Math.round(performance.now() - t);
  out.hitCount = hits.length;
  out.hits = Array.from(hits.subarray(0, kHitsMax), pathOf);
  out.hitRows = window.ramulet.hitRows().length;
  // In a catalogue, the label of each hit's root.
  if (cat) out.hitRoots = Array.from(hits.subarray(0, kHitsMax), function (i) { return rootOf(i).meta.label; });
  // &also=TEXT (any number): further searches, their hits in out.also.
  out.also = [];
  for (const m of location.hash.matchAll(/&also=([^&]*)/g)) out.also.push(window.ramulet.search(decodeURIComponent(m[1])));
  // The page's own handlers are there once the document is parsed.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', function () { clickTest(out, want); });
  else clickTest(out, want);
}
// &click: every folder closed, the search again and its first hit clicked,
// then 折りたたみ and 展開, as a user would; then the result is written.
function clickTest(out, want) {
  if (/&click\b/.test(location.hash)) {
    document.getElementById('collapse').click();
    window.ramulet.search(want[want.length - 1] || '');
  }
  if (/&click\b/.test(location.hash) && hitRowsEl.firstElementChild) {
    hitRowsEl.firstElementChild.click();
    const sel = rowsEl.querySelector('.sel .n');
    out.clicked = { query: q.value, hitRows: window.ramulet.hitRows().length, hitsShown: !hitView.hidden,
                    marked: sel ? sel.textContent : null, rows: window.ramulet.rows() };
    document.getElementById('collapse').click();
    out.collapsed = vis.length;
    document.getElementById('expand').click();
    out.expanded = vis.length;
  }
  const pre = document.createElement('pre');
  pre.id = 'selftest';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
}
window.ramulet = {
  begin: begin, chunk: chunk, end: finish,
  ready: function () { return ready ? T1 : null; },
  entries: function () { return count - 1; },
  open: function (path) {
    let i = 0;
    for (const part of path) {
      const kids = []; children(i, kids);
      i = kids.find(function (j) { return name(j) === part; });
      if (i === undefined) return false;
      if (!open[i]) toggle(i);
    }
    return true;
  },
  search: function (text) {
    q.value = text; search(text);
    return Array.from(hits, pathOf);
  },
  rows: function () { return Array.from(rowsEl.children).map(function (e) { return e.querySelector('.n').textContent; }); },
  hitRows: function () { return hits === null ? [] : Array.from(hitRowsEl.children).map(function (e) { return e.querySelector('.n').textContent; }); },
};
})();
</script>
</head>
<body>
<header><div id="root"></div><button id="expand" type="button">展開</button><button id="collapse" type="button">折りたたみ</button><input id="q" type="search" placeholder="名前で検索" autocomplete="off"><div id="info"></div><div id="linknote" hidden>名前はファイルへのリンクです。クリックすると、ブラウザーがそのようなリンクにすることだけが起こります。このページがほかに何かを開くことはありません。</div></header>
<div id="notice" hidden></div>
<div id="hitview" hidden><div id="hitspacer"></div><div id="hitrows"></div></div>
<div id="heads" hidden><span class="g">名前</span><span id="bysize" class="s" title="クリックでサイズ順">サイズ</span><span id="datehead" class="m">更新日時</span></div>
<div id="view"><div id="spacer"></div><div id="rows"></div></div>
)PAGE";

// Closes the body that kHtmlPageHead left open, so it belongs after the last data element and its
// call. Once the document is parsed, DOMContentLoaded attaches the click, scroll and search
// handlers. If the last root has its end but announced another that did not come, that same
// handler marks the catalogue as stopped and completes the tree with what is there.
const std::string_view kHtmlPageTail = R"PAGE(</body>
</html>
)PAGE";

} // namespace listing
