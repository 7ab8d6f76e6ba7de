'use strict';
// Renders the entries dfe-convert wrote into this page. Every text of the
// recording is data: it reaches the page through textContent only.
//
// The data comes in deflated chunks (html_page.h): the list's rows stand
// before this script and are read at once; the entries' details follow it,
// and arrive while the rest of the page loads. A detail is parsed only when
// its entry is opened, or searched by the filter.
(function () {
  const ROW_HEIGHT = 24;
  const OVERSCAN = 10;
  const SHORT_CHARACTERS = 4096;     // of a value shown before "show all"
  const MOST_CHARACTERS = 1 << 20;   // of a value shown at all
  const SECTION_ROWS = 50;           // of a part shown before "show all"
  const HEX_BYTES = 4096;            // of a value that is not text, in hex
  const PRETTY_CHARACTERS = 1 << 20; // a JSON body longer than this stays as it is
  const KEPT_CHUNKS = 8;             // inflated details kept for the next entry opened

  const $ = (id) => document.getElementById(id);
  const status = $('status');
  let failed = false;

  // A page that cannot open says why, in place of the list.
  function fail(text) {
    failed = true;
    status.textContent = text;
    status.className = 'failed';
    status.hidden = false;
    document.body.dataset.failed = 'true';
  }
  function say(text) {
    if (failed) return;
    status.textContent = text;
    status.className = '';
    status.hidden = !text;
  }
  const reasonOf = (error) => (error && error.message ? error.message : String(error));
  window.addEventListener('error', (event) => fail('The page stopped: ' + reasonOf(event.error || event.message)));
  window.addEventListener('unhandledrejection', (event) => fail('The page stopped: ' + reasonOf(event.reason)));

  let figures;
  try {
    figures = JSON.parse($('figures-data').textContent);
  } catch (error) {
    fail('This page cannot open: its figures are damaged (' + reasonOf(error) + ').');
    return;
  }
  if (typeof DecompressionStream !== 'function' || typeof Blob.prototype.stream !== 'function') {
    fail('This page cannot open in this browser: it lacks DecompressionStream, which reads the page\'s ' +
      'compressed data. Chromium 80, Firefox 113, Safari 16.4 and later have it.');
    return;
  }

  const decoding = figures.conversion === 'convertTo';
  const converted = decoding ? 'decoded' : 'encoded';

  // ---- the data's chunks ----

  function bytesOfBase64(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function inflate(base64) {
    const stream = new Blob([bytesOfBase64(base64)]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new Response(stream).text();
  }

  const detailChunks = figures.detailChunks;
  const detailElements = document.getElementsByClassName('dfe-details');
  let documentDone = false;
  // A chunk is whole once the element after it is there.
  const chunkArrived = (k) => detailElements.length > k + 1 || (detailElements.length > k && $('data-end') !== null);
  const allArrived = () => detailChunks.length === 0 ? $('data-end') !== null : chunkArrived(detailChunks.length - 1);
  const cutShort = () => documentDone && !allArrived();

  const waiting = [];
  function whenArrived(k) {
    return new Promise((resolve, reject) => {
      if (chunkArrived(k)) resolve(detailElements[k]);
      else if (cutShort()) reject(new Error('the file was cut short before this entry\'s details'));
      else waiting.push({ k, resolve, reject });
    });
  }
  function wakeWaiting() {
    for (let i = waiting.length - 1; i >= 0; i--) {
      const wait = waiting[i];
      if (chunkArrived(wait.k)) wait.resolve(detailElements[wait.k]);
      else if (cutShort()) wait.reject(new Error('the file was cut short before this entry\'s details'));
      else continue;
      waiting.splice(i, 1);
    }
  }

  // The position of the chunk that holds the entry at `position`.
  function chunkOf(position) {
    let low = 0, high = detailChunks.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (detailChunks[middle][0] <= position) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  const inflated = new Map();  // chunk -> promise of its lines, the last used last
  function chunkLines(k) {
    let lines = inflated.get(k);
    if (lines) {
      inflated.delete(k);
    } else {
      lines = whenArrived(k).then((node) => inflate(node.textContent)).then((text) => text.split('\n'));
      lines.catch(() => inflated.delete(k));
    }
    inflated.set(k, lines);
    while (inflated.size > KEPT_CHUNKS) inflated.delete(inflated.keys().next().value);
    return lines;
  }

  async function detailOf(position) {
    const k = chunkOf(position);
    const lines = await chunkLines(k);
    return JSON.parse(lines[position - detailChunks[k][0]]);
  }

  // ---- texts as the page shows them ----

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  const isBytes = (value) => value !== null && typeof value === 'object';
  const textOf = (value) => (typeof value === 'string' ? value : '');

  // Characters that show nothing or reorder what follows: each is shown as
  // its code point, so `invoice\u202Egnp.exe` cannot read as "invoiceexe.png".
  const INVISIBLE = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F\u00AD\u034F\u061C\u115F\u1160\u17B4\u17B5\u180B-\u180F\u200B-\u200F\u2028-\u202E\u2060-\u206F\u3164\uFE00-\uFE0F\uFEFF\uFFA0\uFFF0-\uFFFB]|\uDB40[\uDC00-\uDFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
  const codePoint = (character) => 'U+' + character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');

  let highlight = '';  // the filter's words, lower case, marked where shown

  // Appends `text`, its invisible characters marked and the filter's words
  // highlighted.
  function appendText(node, text) {
    INVISIBLE.lastIndex = 0;
    let from = 0;
    for (let found = INVISIBLE.exec(text); found; found = INVISIBLE.exec(text)) {
      appendHighlighted(node, text.slice(from, found.index));
      const mark = el('span', 'invisible', codePoint(found[0]));
      mark.title = 'an invisible character, ' + codePoint(found[0]) + ', shown by its code point';
      node.append(mark);
      from = found.index + found[0].length;
    }
    appendHighlighted(node, text.slice(from));
    return node;
  }

  function appendHighlighted(node, text) {
    if (!text) return;
    const lower = highlight ? text.toLowerCase() : '';
    if (!highlight || lower.length !== text.length) {
      node.append(text);
      return;
    }
    let from = 0;
    for (let at = lower.indexOf(highlight); at >= 0; at = lower.indexOf(highlight, at + highlight.length)) {
      node.append(text.slice(from, at), el('mark', null, text.slice(at, at + highlight.length)));
      from = at + highlight.length;
    }
    node.append(text.slice(from));
  }

  // A text in pieces: [text, kind] with kind '' for plain text, 'escaped' for a
  // delimiter kept escaped, 'byte' for a byte that is not UTF-8.
  function appendPieces(node, pieces) {
    for (const [text, kind, title] of pieces) {
      if (!kind) {
        appendText(node, text);
        continue;
      }
      const piece = el('span', kind, text);
      if (title) piece.title = title;
      node.append(piece);
    }
    return node;
  }
  const piecesText = (pieces) => pieces.map(([text]) => text).join('');

  // Bytes as text: UTF-8 where they are, \xHH for each byte that is not.
  function bytesPieces(bytes) {
    const pieces = [];
    let text = '';
    const decoder = new TextDecoder();
    for (let i = 0; i < bytes.length;) {
      const length = utf8Length(bytes, i);
      if (length === 0) {
        if (text) pieces.push([text, '']);
        text = '';
        pieces.push(['\\x' + bytes[i].toString(16).toUpperCase().padStart(2, '0'), 'byte', 'a byte that is not UTF-8']);
        i += 1;
      } else {
        text += decoder.decode(bytes.subarray(i, i + length));
        i += length;
      }
    }
    if (text) pieces.push([text, '']);
    return pieces;
  }

  // The length of the well-formed UTF-8 sequence at bytes[i], 0 if none.
  function utf8Length(bytes, i) {
    const first = bytes[i];
    if (first < 0x80) return 1;
    let length, low = 0x80, high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) length = 2;
    else if (first >= 0xE0 && first <= 0xEF) {
      length = 3;
      if (first === 0xE0) low = 0xA0;
      if (first === 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
      length = 4;
      if (first === 0xF0) low = 0x90;
      if (first === 0xF4) high = 0x8F;
    } else return 0;
    if (i + length > bytes.length) return 0;
    for (let k = 1; k < length; k++) {
      const byte = bytes[i + k];
      if (byte < (k === 1 ? low : 0x80) || byte > (k === 1 ? high : 0xBF)) return 0;
    }
    return length;
  }

  const bytesOf = (value) => bytesOfBase64(value.base64);

  // The delimiters of a URL's query that a decoded name or value may hold:
  // shown as the escapes they were recorded as, so that `alice%26role%3Dadmin`
  // is not read as two parameters.
  const DELIMITERS = { '&': '%26', '=': '%3D', '#': '%23', '?': '%3F', '+': '%2B', '/': '%2F' };

  function valuePieces(value, recorded) {
    if (value === null || value === undefined) return [];
    if (isBytes(value)) return bytesPieces(bytesOf(value));
    if (typeof recorded !== 'string' || recorded === value) return [[value, '']];
    const escaped = recorded.toUpperCase();
    const pieces = [];
    let text = '';
    for (const character of value) {
      const escape = DELIMITERS[character];
      if (escape && escaped.includes(escape)) {
        if (text) pieces.push([text, '']);
        text = '';
        pieces.push([escape, 'escaped', 'decoded "' + character + '", escaped in the recording']);
      } else {
        text += character;
      }
    }
    if (text) pieces.push([text, '']);
    return pieces;
  }

  // ---- the rows of the list ----

  const rows = [];  // in the page's order; rows[p].position === p
  let order = [];   // positions, as sorted
  let shown = [];   // positions, as sorted and filtered
  let matchedIn = new Map();  // position -> the part the filter found its words in
  let selected = -1;          // position of the opened entry

  // The URL with its query as converted, parameter by parameter.
  function urlPieces(row) {
    if (row.pieces) return row.pieces;
    let pieces;
    if (isBytes(row.u)) {
      pieces = bytesPieces(bytesOf(row.u));
    } else {
      const mark = row.u.indexOf('?');
      if (!row.q || mark < 0) {
        pieces = [[row.u, '']];
      } else {
        const hash = row.u.indexOf('#', mark);
        pieces = [[row.u.slice(0, mark + 1), '']];
        row.q.forEach((p, i) => {
          if (i > 0) pieces.push(['&', '']);
          pieces.push(...valuePieces(p.n !== null ? p.n : p.N, 'N' in p ? p.N : p.n));
          const value = p.v !== null ? p.v : p.V;
          if (!(value === '' && !('V' in p))) {
            pieces.push(['=', '']);
            pieces.push(...valuePieces(value, 'V' in p ? p.V : p.v));
          }
          if (p.t) pieces.push(['%00…', 'cut', 'cut here: the recording goes on after an encoded NUL']);
        });
        // The fragment keeps its '#'.
        if (hash >= 0) pieces.push([row.u.slice(hash), '']);
      }
    }
    row.pieces = pieces;
    return pieces;
  }
  const shownUrl = (row) => piecesText(urlPieces(row));

  // What the list's filter reads of a row without its detail, by part.
  function rowParts(row) {
    return [['URL', textOf(row.u) + '\n' + shownUrl(row)], ['method', textOf(row.m)],
      ['status', row.s === null ? '' : String(row.s)], ['type', textOf(row.t)]];
  }

  const PROBLEM_WORDS = {
    name: 'name not converted',
    internal: 'internal error',
    usage: 'wrong usage',
    engine: 'conversion engine failed',
    memory: 'out of memory',
    other: 'a fault of the plug-in',
    cut: 'cut at %00',
    surrogate: 'lone surrogate replaced',
  };
  const hasProblems = (row) => row.p !== undefined && row.p.length > 0;

  function formatSize(bytes) {
    if (bytes === undefined) return '';
    if (bytes < 1000) return bytes + ' B';
    if (bytes < 1e6) return (bytes / 1e3).toFixed(1) + ' kB';
    return (bytes / 1e6).toFixed(1) + ' MB';
  }
  function formatTime(ms) {
    if (ms === undefined) return '';
    if (ms < 1000) return Math.round(ms) + ' ms';
    return (ms / 1000).toFixed(2) + ' s';
  }
  const statusClass = (code) => (code === null ? 'status-none' : 'status-' + Math.floor(code / 100) + 'xx');

  // ---- the figures of the run ----

  function showFigures() {
    document.title = 'dfe-convert: ' + textOf(figures.source);
    $('title').textContent = textOf(figures.source) || 'dfe-convert';
    $('conversion').textContent =
      figures.entries + (figures.entries === 1 ? ' entry ' : ' entries ') + converted + ' with ' + figures.conversion;
    const box = $('figures');
    box.replaceChildren();
    const group = (title, items, className, parent = box) => {
      const node = el('div', 'figure-group');
      node.append(el('b', null, title));
      if (items.length === 0) node.append(el('span', 'none', 'none'));
      for (const [name, count] of items) node.append(el('span', 'figure ' + className, name ? name + ' ' + count : count));
      parent.append(node);
      return node;
    };
    const calls = (count) => count + (count === 1 ? ' call' : ' calls');
    group(converted + ':', figures.converted, '');
    const problems = figures.problems.map(([words, count]) => [words, calls(count)]);
    const counted = (word) => rows.filter((row) => row.p && row.p.includes(word)).length;
    for (const word of ['cut', 'surrogate']) {
      const count = counted(word);
      if (count) problems.push([PROBLEM_WORDS[word], count + (count === 1 ? ' entry' : ' entries')]);
    }
    group('problems:', problems, 'problem');
    if (figures.notUrlEncoded) {
      group('left as recorded, not URL-encoded:', [['', calls(figures.notUrlEncoded)]], 'quiet');
    }
    const plugin = el('details', 'plugin');
    plugin.append(el('summary', null, 'the plug-in\'s words'));
    group('faults:', figures.faults, 'fault', plugin);
    box.append(plugin);
  }

  // ---- the list ----

  const list = $('list');
  const listRows = $('list-rows');
  const shownLine = $('shown');
  let drawn = new Map();

  function rowElement(index) {
    const position = shown[index];
    const row = rows[position];
    const node = el('div', 'row');
    node.setAttribute('role', 'option');
    node.id = 'row-' + position;
    node.dataset.position = String(position);
    node.dataset.index = String(index);
    node.style.top = index * ROW_HEIGHT + 'px';
    const url = appendPieces(el('span', 'url'), urlPieces(row));
    const where = matchedIn.get(position);
    if (where && where !== 'URL') url.prepend(el('span', 'where', 'in ' + where));
    node.append(el('span', null, String(row.i)), appendText(el('span'), textOf(row.m)),
      el('span', statusClass(row.s), row.s === null ? '' : String(row.s)), url,
      appendText(el('span', 'type'), textOf(row.t)), el('span', 'number', formatSize(row.z)),
      el('span', 'number', formatTime(row.d)));
    const marks = el('span', 'marks');
    for (const problem of row.p || []) marks.append(el('span', 'mark problem', PROBLEM_WORDS[problem] || problem));
    if (row.c) marks.append(el('span', 'mark changed', row.c + ' ' + converted));
    if (row.x) marks.append(el('span', 'mark', 'not text'));
    node.append(marks);
    return node;
  }

  function drawRows() {
    const first = Math.max(0, Math.floor(list.scrollTop / ROW_HEIGHT) - OVERSCAN);
    const last = Math.min(shown.length, Math.ceil((list.scrollTop + list.clientHeight) / ROW_HEIGHT) + OVERSCAN);
    const next = new Map();
    for (let index = first; index < last; index++) {
      let node = drawn.get(index);
      if (!node) {
        node = rowElement(index);
        listRows.append(node);
      }
      const isSelected = shown[index] === selected;
      node.classList.toggle('selected', isSelected);
      node.setAttribute('aria-selected', String(isSelected));
      next.set(index, node);
    }
    for (const [index, node] of drawn) if (!next.has(index)) node.remove();
    drawn = next;
  }

  function redrawList() {
    for (const node of drawn.values()) node.remove();
    drawn = new Map();
    listRows.style.height = shown.length * ROW_HEIGHT + 'px';
    shownLine.textContent = shown.length + ' of ' + rows.length + ' entries';
    drawRows();
  }

  // ---- sorting ----

  const SORT_KEYS = {
    index: (row) => row.position,
    method: (row) => textOf(row.m),
    status: (row) => (row.s === null ? -1 : row.s),
    url: (row) => shownUrl(row),
    type: (row) => textOf(row.t),
    size: (row) => (row.z === undefined ? -1 : row.z),
    time: (row) => (row.d === undefined ? -1 : row.d),
  };
  let sortKey = 'index', sortDown = false;

  function sortOrder() {
    const key = SORT_KEYS[sortKey];
    const keys = rows.map(key);
    order = rows.map((row) => row.position);
    const sign = sortDown ? -1 : 1;
    order.sort((a, b) => (keys[a] < keys[b] ? -sign : keys[a] > keys[b] ? sign : a - b));
    for (const head of document.querySelectorAll('#list-head [data-sort]')) {
      const sorted = head.dataset.sort === sortKey;
      head.setAttribute('aria-sort', sorted ? (sortDown ? 'descending' : 'ascending') : 'none');
    }
  }

  function sortBy(key) {
    if (key === sortKey) sortDown = !sortDown;
    else {
      sortKey = key;
      sortDown = false;
    }
    sortOrder();
    shown = order.filter((position) => matchedIn.has(position));
    redrawList();
    if (selected >= 0) scrollToSelected();
  }

  // ---- the filter ----

  const filterBox = $('filter');
  const problemsOnly = $('problems-only');
  let filterRun = 0;

  // The parts of a detail the filter reads, by the name the row gives them.
  const LISTS = [
    ['query', 'Query parameters', 'parameters', 'query'],
    ['form', 'Form parameters', 'parameters', 'form'],
    ['requestHeaders', 'Request headers', 'result', 'request headers'],
    ['requestCookies', 'Request cookies', 'result', 'request cookies'],
    ['responseHeaders', 'Response headers', 'result', 'response headers'],
  ];
  const FIELDS = [
    ['requestBody', 'request body', 'request'],
    ['searchPath', 'search path', 'request'],
    ['buffer', 'buffer', 'request'],
    ['requestHeadersBlock', 'request headers block', 'request'],
    ['responseBody', 'response body', 'response'],
    ['responseHeadersBlock', 'response headers block', 'response'],
  ];

  function partOfDetail(detail, words) {
    const holds = (value) => typeof value === 'string' && value.toLowerCase().includes(words);
    for (const [key, , , name] of LISTS) {
      for (const pair of detail.lists[key] || []) {
        if (holds(pair.n) || holds(pair.N) || holds(pair.v) || holds(pair.V)) return name;
      }
    }
    for (const [key, name] of FIELDS) {
      const field = detail.fields[key];
      if (field && (holds(field.v) || holds(field.V))) return name;
    }
    return null;
  }

  function partOfRow(row, words) {
    for (const [name, text] of rowParts(row)) if (text.toLowerCase().includes(words)) return name;
    return null;
  }

  function showFiltered() {
    shown = order.filter((position) => matchedIn.has(position));
    redrawList();
  }

  async function applyFilter() {
    const run = ++filterRun;
    const words = filterBox.value.trim().toLowerCase();
    const onlyProblems = problemsOnly.checked;
    // Gone until this filter has gone through every entry.
    delete shownLine.dataset.filter;
    highlight = words;
    matchedIn = new Map();
    for (const row of rows) {
      if (onlyProblems && !hasProblems(row)) continue;
      const part = words ? partOfRow(row, words) : '';
      if (part !== null) matchedIn.set(row.position, part);
    }
    list.scrollTop = 0;
    showFiltered();
    if (words) {
      // The rest is in the details, searched a chunk at a time as JSON text,
      // then read where the words stand.
      const needle = JSON.stringify(words).slice(1, -1);
      let shownAt = performance.now();
      for (let k = 0; k < detailChunks.length; k++) {
        let lines;
        try {
          lines = await chunkLines(k);
        } catch (error) {
          break;  // a page cut short: what it has is searched
        }
        if (run !== filterRun) return;
        const [first, count] = detailChunks[k];
        for (let i = 0; i < count; i++) {
          const position = first + i;
          if (matchedIn.has(position) || position >= rows.length) continue;
          if (onlyProblems && !hasProblems(rows[position])) continue;
          if (!lines[i].toLowerCase().includes(needle)) continue;
          const part = partOfDetail(JSON.parse(lines[i]), words);
          if (part !== null) matchedIn.set(position, part);
        }
        if (performance.now() - shownAt > 250) {
          shownAt = performance.now();
          showFiltered();
          shownLine.textContent += ', searching ' + Math.round((k + 1) * 100 / detailChunks.length) + '%';
        }
      }
      if (run !== filterRun) return;
      showFiltered();
    }
    if (selected >= 0 && !detailSection.hidden) showDetail(selected);
    // What the list now shows, for whoever waits on the filter.
    shownLine.dataset.filter = words;
  }

  // ---- one entry ----

  const detailSection = $('detail');

  function copyButton(text, what) {
    const button = el('button', 'copy');
    button.type = 'button';
    button.title = 'copy ' + what;
    button.setAttribute('aria-label', 'copy ' + what);
    button.addEventListener('click', async (event) => {
      event.stopPropagation();
      try {
        await navigator.clipboard.writeText(text);
      } catch (error) {
        const area = el('textarea');
        area.value = text;
        document.body.append(area);
        area.select();
        document.execCommand('copy');
        area.remove();
      }
      button.classList.add('copied');
      setTimeout(() => button.classList.remove('copied'), 1200);
    });
    return button;
  }

  // A long text: its start, and a button for the rest.
  function longText(text, className) {
    const node = el('pre', className);
    const cut = Math.min(text.length, MOST_CHARACTERS);
    if (text.length <= SHORT_CHARACTERS) return appendText(node, text);
    appendText(node, text.slice(0, SHORT_CHARACTERS));
    const more = el('button', 'show-all');
    more.type = 'button';
    more.dataset.length = String(text.length);
    more.setAttribute('aria-label', 'show all ' + text.length + ' characters');
    more.addEventListener('click', (event) => {
      event.stopPropagation();
      node.replaceChildren();
      appendText(node, text.slice(0, cut));
      if (cut < text.length) node.append(el('span', 'cut', '\n… (the rest is not shown: ' + (text.length - cut) + ' characters)'));
    });
    node.append(more);
    return node;
  }

  // Offsets, hex and a text column, 16 bytes a line.
  function hexDump(bytes) {
    const lines = [];
    const shownBytes = Math.min(bytes.length, HEX_BYTES);
    for (let offset = 0; offset < shownBytes; offset += 16) {
      let hex = '', text = '';
      for (let i = offset; i < offset + 16; i++) {
        if (i < shownBytes) {
          hex += bytes[i].toString(16).padStart(2, '0') + ' ';
          text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? String.fromCharCode(bytes[i]) : '.';
        } else {
          hex += '   ';
        }
        if (i === offset + 7) hex += ' ';
      }
      lines.push(offset.toString(16).padStart(8, '0') + '  ' + hex + ' |' + text + '|');
    }
    if (shownBytes < bytes.length) lines.push('… ' + (bytes.length - shownBytes) + ' bytes more');
    return lines.join('\n');
  }

  // A JSON text, laid out; null when it is not one.
  function prettyJson(text) {
    if (text.length > PRETTY_CHARACTERS || !/^\s*[[{]/.test(text)) return null;
    try {
      return JSON.stringify(JSON.parse(text), null, 2);
    } catch (error) {
      return null;
    }
  }

  // One value as the page shows it: text, bytes as hex, or none.
  function valueNode(value, absent, { body = false } = {}) {
    const cell = document.createDocumentFragment();
    if (value === null || value === undefined) {
      cell.append(el('span', 'none', absent));
    } else if (isBytes(value)) {
      const bytes = bytesOf(value);
      cell.append(el('span', 'bytes-label', 'not text: ' + bytes.length + ' bytes'));
      cell.append(appendPieces(el('pre', 'as-text'), bytesPieces(bytes.subarray(0, SHORT_CHARACTERS))));
      cell.append(el('span', 'bytes-label', 'hex'), el('pre', 'hex', hexDump(bytes)));
    } else if (value === '') {
      cell.append(el('span', 'none', 'empty'));
    } else {
      const pretty = body ? prettyJson(value) : null;
      if (pretty !== null && pretty !== value) {
        cell.append(el('span', 'bytes-label', 'JSON, laid out'), longText(pretty, 'json'));
      } else {
        cell.append(longText(value));
      }
    }
    return cell;
  }

  function table(headings) {
    const node = el('table');
    const head = el('tr');
    for (const heading of headings) head.append(el('th', null, heading));
    node.append(head);
    return node;
  }

  // The kind of a row: 'changed' stands out, 'kept' stays quiet, 'problem' is
  // what went wrong.
  function valueRow(cells, note, kind, copyOf) {
    const row = el('tr', kind);
    cells.forEach((cell, i) => {
      const td = el('td');
      td.append(cell);
      row.append(td);
      if (i === 1 && copyOf !== undefined) td.prepend(copyButton(copyOf, 'the ' + converted + ' value'));
    });
    row.append(el('td', 'note', note));
    return row;
  }

  // What a value's note says, and the kind of its row.
  function noteOf(item, callProblems, isName) {
    if (item.s) return ['left as recorded: not among the values this file marks as converted', 'kept'];
    const notes = [];
    let kind = '';
    const value = isName ? item.n : item.v;
    const recorded = isName ? ('N' in item ? item.N : item.n) : ('V' in item ? item.V : item.v);
    if (item.u) {
      notes.push('not read: the recorded content encoding is not base64');
      kind = 'kept';
    } else if (value === null) {
      if (isName) {
        notes.push('name not converted' + (decoding ? ': not URL-encoded' : ''));
        kind = 'problem';
      } else if (callProblems.length) {
        notes.push('not ' + converted + ': ' + callProblems.join(', '));
        kind = 'problem';
      } else {
        notes.push(decoding ? 'left as recorded: not URL-encoded' : 'left as recorded');
        kind = 'kept';
      }
    } else if (recorded !== value) {
      kind = 'changed';
    }
    if (item.t) {
      notes.push('cut at %00: the ' + converted + ' text ends where the recording has %00');
      kind = 'problem';
    }
    if (isBytes(value) || isBytes(recorded)) notes.push('not text: shown as hex');
    return [notes.join('; '), kind];
  }

  // The problems of a call, in the words of the list.
  function callProblems(result) {
    if (!result) return [];
    const words = {
      'DFE internal error': 'internal error', 'DFE wrong usage': 'wrong usage',
      'DFE conversion engine failed': 'conversion engine failed', 'DFE insufficient memory': 'out of memory',
    };
    return result.faults.filter((name) => name in words).map((name) => words[name]);
  }

  // A part with many rows shows the first of them, and a button for the rest.
  function appendRows(section, body, rowsOf, count) {
    const first = Math.min(count, SECTION_ROWS);
    for (let i = 0; i < first; i++) body.append(rowsOf(i));
    section.append(body);
    if (first < count) {
      const more = el('button', 'show-all');
      more.type = 'button';
      more.dataset.length = String(count);
      more.dataset.unit = 'rows';
      more.setAttribute('aria-label', 'show all ' + count + ' rows');
      more.addEventListener('click', () => {
        for (let i = first; i < count; i++) body.append(rowsOf(i));
        more.remove();
      });
      section.append(more);
    }
  }

  function listSection(detail, key, title, call) {
    const pairs = detail.lists[key];
    if (!pairs) return null;
    const section = el('div', 'part');
    section.dataset.part = key;
    section.append(el('h3', null, title + ' (' + pairs.length + ')'));
    const body = table(['name', converted + ' value', 'recorded text', 'note']);
    const problems = callProblems(detail[call]);
    appendRows(section, body, (i) => {
      const pair = pairs[i];
      const nameFailed = pair.n === null;
      const notes = [];
      let [nameNote, kind] = nameFailed ? noteOf(pair, problems, true) : ['', ''];
      if (nameNote) notes.push(nameNote);
      const [valueNote, valueKind] = noteOf(pair, problems, false);
      if (valueNote) notes.push(valueNote);
      if (kind !== 'problem' && valueKind) kind = valueKind;
      const name = valueNode(nameFailed ? pair.N : pair.n, '');
      if (!nameFailed && 'N' in pair) name.append(el('span', 'bytes-label', 'recorded name'), valueNode(pair.N, ''));
      const value = pair.v !== null ? pair.v : pair.V;
      const recorded = 'V' in pair && pair.v !== null ? valueNode(pair.V, '') : document.createTextNode('');
      return valueRow([name, valueNode(value, 'not ' + converted), recorded],
        notes.join('; '), kind, typeof pair.v === 'string' && pair.v !== '' ? pair.v : undefined);
    }, pairs.length);
    return section;
  }

  function fieldSection(detail, side) {
    const present = FIELDS.filter(([key, , where]) => where === side && detail.fields[key]);
    if (present.length === 0) return null;
    const section = el('div', 'part');
    section.dataset.part = side + 'Fields';
    section.append(el('h3', null, side === 'request' ? 'Request body, search path and header block' :
      'Response body and header block'));
    const body = table(['part', converted, 'recorded text', 'note']);
    const problems = callProblems(detail.result);
    appendRows(section, body, (i) => {
      const [key, title] = present[i];
      const field = detail.fields[key];
      const [note, kind] = noteOf(field, problems, false);
      const value = field.v !== null ? field.v : field.V;
      const isBody = key === 'requestBody' || key === 'responseBody';
      const recorded = 'V' in field && field.v !== null ? valueNode(field.V, '') : document.createTextNode('');
      const row = valueRow([el('span', null, title), valueNode(value, 'not ' + converted, { body: isBody }), recorded],
        note, kind, typeof field.v === 'string' && field.v !== '' ? field.v : undefined);
      row.dataset.field = key;
      return row;
    }, present.length);
    return section;
  }

  // The plug-in's own names and numbers, for whoever wants them.
  function callsSection(detail) {
    const section = el('details', 'part calls');
    section.dataset.part = 'calls';
    section.append(el('summary', null, 'The plug-in\'s calls and results'));
    const body = table(['call', 'result', 'kinds converted', 'faults']);
    const callRow = (title, result) => {
      const row = el('tr');
      row.append(el('td', null, title));
      if (!result) {
        row.append(el('td', 'none', 'not made: no parameters'), el('td'), el('td'));
      } else {
        row.append(el('td', null, result.code + ' (0x' + (result.code >>> 0).toString(16) + ')'),
          el('td', null, result.kinds.join(', ') || 'none'), el('td', null, result.faults.join(', ') || 'none'));
      }
      body.append(row);
    };
    callRow(figures.conversion + ': the exchange', detail.result);
    callRow(figures.conversion + ': query and form parameters', detail.parameters);
    section.append(body);
    return section;
  }

  let detailRun = 0;
  async function showDetail(position) {
    const run = ++detailRun;
    const row = rows[position];
    detailSection.hidden = false;
    document.body.classList.add('has-detail');
    delete detailSection.dataset.detailEntry;
    let detail;
    try {
      if (!chunkArrived(chunkOf(position))) {
        detailSection.replaceChildren(el('p', 'none', 'Entry ' + row.i + ': its details are still loading…'));
      }
      detail = await detailOf(position);
    } catch (error) {
      if (run !== detailRun) return;
      detailSection.replaceChildren(el('p', 'failed', 'Entry ' + row.i + ' cannot be shown: ' + reasonOf(error) + '.'));
      return;
    }
    if (run !== detailRun) return;
    const parts = [];
    const heading = el('h2', 'url');
    appendText(heading, textOf(detail.method) + ' ');
    appendPieces(heading, urlPieces(row));
    heading.append(copyButton(shownUrl(row), 'the ' + converted + ' URL'));
    const link = el('a', 'link');
    link.href = '#entry=' + row.i;
    link.title = 'a link to this entry';
    heading.append(link);
    parts.push(heading);
    const facts = ['entry ' + row.i, detail.status === null ? 'no status' : 'status ' + detail.status];
    if (detail.started) facts.push(textOf(detail.started));
    if (row.t) facts.push(textOf(row.t));
    if (row.z !== undefined) facts.push(formatSize(row.z));
    if (row.d !== undefined) facts.push(formatTime(row.d));
    parts.push(appendText(el('p', 'facts'), facts.join(' · ')));
    if (hasProblems(row)) {
      const problems = el('p', 'problems');
      problems.append(el('b', null, 'problems: '));
      for (const problem of row.p) problems.append(el('span', 'mark problem', PROBLEM_WORDS[problem] || problem));
      parts.push(problems);
    }
    const recorded = el('p', 'url recorded-url');
    recorded.append(el('b', null, 'recorded URL: '), valueNode(detail.url, ''));
    parts.push(recorded);
    const sides = el('div', 'sides');
    for (const [side, title] of [['request', 'Request'], ['response', 'Response']]) {
      const column = el('div', 'side');
      column.dataset.side = side;
      column.append(el('h3', 'side-title', title));
      const sections = side === 'request'
        ? [...LISTS.filter(([key]) => key !== 'responseHeaders').map(([key, t, call]) => listSection(detail, key, t, call)),
          fieldSection(detail, 'request')]
        : [listSection(detail, 'responseHeaders', 'Response headers', 'result'), fieldSection(detail, 'response')];
      let any = false;
      for (const section of sections) if (section) {
        column.append(section);
        any = true;
      }
      if (!any) column.append(el('p', 'none', 'nothing recorded'));
      sides.append(column);
    }
    parts.push(sides, callsSection(detail));
    detailSection.replaceChildren(...parts);
    detailSection.dataset.index = String(row.i);
    detailSection.dataset.detailEntry = String(row.i);
  }

  function scrollToSelected() {
    const index = shown.indexOf(selected);
    if (index < 0) return;
    const top = index * ROW_HEIGHT;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + ROW_HEIGHT > list.scrollTop + list.clientHeight) list.scrollTop = top + ROW_HEIGHT - list.clientHeight;
  }

  function open(position) {
    if (typeof position !== 'number' || position < 0 || position >= rows.length) return;
    selected = position;
    scrollToSelected();
    drawRows();
    list.setAttribute('aria-activedescendant', 'row-' + position);
    // The link to the entry: a reload opens it again.
    history.replaceState(null, '', '#entry=' + rows[position].i);
    showDetail(position);
  }

  function close() {
    selected = -1;
    ++detailRun;
    detailSection.hidden = true;
    detailSection.replaceChildren();
    delete detailSection.dataset.detailEntry;
    document.body.classList.remove('has-detail');
    history.replaceState(null, '', location.pathname + location.search);
    drawRows();
  }

  function openLinked() {
    const linked = /^#entry=(\d+)$/.exec(location.hash);
    if (!linked) return;
    const index = Number(linked[1]);
    const row = rows.find((candidate) => candidate.i === index);
    if (row) open(row.position);
    else say('There is no entry ' + index + ' in this page.');
  }

  // ---- input ----

  let filterTimer = 0;
  filterBox.addEventListener('input', () => {
    clearTimeout(filterTimer);
    filterTimer = setTimeout(applyFilter, 120);
  });
  problemsOnly.addEventListener('change', applyFilter);
  for (const head of document.querySelectorAll('#list-head [data-sort]')) {
    head.addEventListener('click', () => sortBy(head.dataset.sort));
  }
  let drawPending = false;
  list.addEventListener('scroll', () => {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(() => {
      drawPending = false;
      drawRows();
    });
  });
  listRows.addEventListener('click', (event) => {
    const node = event.target.closest('.row');
    if (node) open(Number(node.dataset.position));
  });
  window.addEventListener('hashchange', openLinked);

  const typing = (target) => target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement;
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (typing(event.target)) {
      if (event.key === 'Escape' && event.target === filterBox) {
        filterBox.blur();
        list.focus();
      } else if (event.key === 'ArrowDown' && event.target === filterBox && shown.length) {
        list.focus();
        open(shown[0]);
      } else return;
      event.preventDefault();
      return;
    }
    const index = shown.indexOf(selected);
    if (event.key === '/') filterBox.focus();
    else if (event.key === 'ArrowDown') open(shown[Math.min(shown.length - 1, index + 1)]);
    else if (event.key === 'ArrowUp') open(shown[Math.max(0, index - 1)]);
    else if (event.key === 'Home') open(shown[0]);
    else if (event.key === 'End') open(shown[shown.length - 1]);
    else if (event.key === 'Enter' && !(event.target instanceof HTMLButtonElement || event.target instanceof HTMLAnchorElement)) {
      open(selected >= 0 ? selected : shown[0]);
    } else if (event.key === 'Escape' && selected >= 0) close();
    else return;
    event.preventDefault();
  });

  // ---- loading ----

  function watchDetails() {
    wakeWaiting();
    if (allArrived()) {
      say('');
      document.body.dataset.loaded = 'true';
      return;
    }
    if (cutShort()) {
      const whole = Math.max(0, detailElements.length - 1);
      fail('This page ends early: the file was cut short. The list is whole, but only ' + whole + ' of ' +
        detailChunks.length + ' parts of the entries\' details are there; the entries past them cannot be opened.');
      return;
    }
    const arrived = Math.max(0, detailElements.length - 1);
    say('Loading the entries\' details: ' + Math.floor(arrived * 100 / Math.max(1, detailChunks.length)) + '% (' +
      arrived + ' of ' + detailChunks.length + ' parts). The list can be used already.');
    setTimeout(watchDetails, 100);
  }
  document.addEventListener('DOMContentLoaded', () => {
    documentDone = true;
    wakeWaiting();
  });

  async function load() {
    const rowElements = [...document.getElementsByClassName('dfe-rows')];
    if (rowElements.length !== figures.rowChunks) {
      fail('This page cannot open: it holds ' + rowElements.length + ' of the ' + figures.rowChunks +
        ' parts of its list; the file is damaged.');
      return;
    }
    sortOrder();
    for (let k = 0; k < rowElements.length; k++) {
      let part;
      try {
        part = JSON.parse(await inflate(rowElements[k].textContent));
      } catch (error) {
        fail('This page cannot open: part ' + (k + 1) + ' of its list is damaged (' + reasonOf(error) + ').');
        return;
      }
      rowElements[k].remove();
      for (const row of part) {
        row.position = rows.length;
        rows.push(row);
      }
      order = rows.map((row) => row.position);
      matchedIn = new Map(order.map((position) => [position, '']));
      shown = order;
      if (k === 0) {
        redrawList();
        performance.mark('dfe-first-rows');
      }
      say('Loading the list: ' + rows.length + ' of ' + figures.entries + ' entries…');
    }
    showFigures();
    sortOrder();
    applyFilter();
    watchDetails();
    openLinked();
    document.body.dataset.ready = 'true';
    performance.mark('dfe-ready');
  }

  showFigures();
  say('Loading the list…');
  load();
})();
