'use strict';
// Renders the entries dfe-convert wrote into this page. Every text of the
// recording is data: it reaches the page through textContent only.
(function () {
  const ROW_HEIGHT = 24;
  const OVERSCAN = 10;
  const SHOWN_CHARACTERS = 200000;  // of one value; the rest is cut
  const HEX_BYTES = 4096;           // shown in hex of a value that is not text

  const data = document.getElementById('entries-data');
  const entries = JSON.parse(data.textContent);
  // The text of a large recording is hundreds of MB: parsed, it goes.
  data.remove();
  const figures = JSON.parse(document.getElementById('figures-data').textContent);
  const decoding = figures.conversion === 'convertTo';
  const converted = decoding ? 'decoded' : 'encoded';

  const LISTS = [
    ['query', 'Query parameters', 'parameters'],
    ['form', 'Form parameters', 'parameters'],
    ['requestHeaders', 'Request headers', 'result'],
    ['requestCookies', 'Request cookies', 'result'],
    ['responseHeaders', 'Response headers', 'result'],
  ];
  const FIELDS = [
    ['requestBody', 'request body'],
    ['responseBody', 'response body'],
    ['searchPath', 'search path'],
    ['buffer', 'buffer'],
    ['requestHeadersBlock', 'request headers block'],
    ['responseHeadersBlock', 'response headers block'],
  ];

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  const isBytes = (value) => value !== null && typeof value === 'object';
  // The recorded text: written only where it differs from the converted one.
  const recordedOf = (item, converted, recorded) => (recorded in item ? item[recorded] : item[converted]);
  const textOf = (value) => (typeof value === 'string' ? value : '');

  // The faults the summary counts: all but an empty field, which every
  // entity has.
  const countedNames = new Set(figures.faults.map(([name]) => name));
  const countedFaults = (result) => (result ? result.faults.filter((name) => countedNames.has(name)) : []);

  // The URL with its query as converted, parameter by parameter.
  function shownUrl(entry) {
    if (isBytes(entry.url)) return '(not text)';
    const query = entry.lists.query;
    const mark = entry.url.indexOf('?');
    if (!query || mark < 0) return entry.url;
    const hash = entry.url.indexOf('#', mark);
    const parts = query.map((p) => {
      const name = textOf(p.n !== null ? p.n : p.N);
      const value = p.v !== null ? p.v : p.V;
      return value === '' && !('V' in p) ? name : name + '=' + textOf(value);
    });
    return entry.url.slice(0, mark + 1) + parts.join('&') + (hash < 0 ? '' : entry.url.slice(hash));
  }

  function eachItem(entry, visit) {
    for (const [key] of LISTS) for (const pair of entry.lists[key] || []) visit(pair, key);
    for (const [key] of FIELDS) if (entry.fields[key]) visit(entry.fields[key], key);
  }

  // What the list marks an entry by, worked out once.
  function describe(entry) {
    const faults = new Set([...countedFaults(entry.result), ...countedFaults(entry.parameters)]);
    let truncated = false, notText = isBytes(entry.url), failed = 0;
    eachItem(entry, (item) => {
      if (item.t) truncated = true;
      if (isBytes(item.v) || isBytes(item.V) || isBytes(item.n) || isBytes(item.N)) notText = true;
      if ((item.v === null || item.n === null) && !item.s) failed += 1;
    });
    const words = [];
    for (const key of ['query', 'form']) {
      for (const p of entry.lists[key] || []) {
        for (const value of [p.n, p.N, p.v, p.V]) if (typeof value === 'string') words.push(value);
      }
    }
    const url = shownUrl(entry);
    return {
      entry, url, faults: [...faults], truncated, notText, failed,
      search: [textOf(entry.url), url, ...words].join('\n').toLowerCase(),
    };
  }

  const rows = entries.map(describe);
  let shown = rows;
  let selected = -1;  // index into `rows`

  function showFigures() {
    document.title = 'dfe-convert: ' + textOf(figures.source);
    document.getElementById('title').textContent = textOf(figures.source) || 'dfe-convert';
    document.getElementById('conversion').textContent =
      figures.entries + (figures.entries === 1 ? ' entry ' : ' entries ') + converted + ' with ' + figures.conversion;
    const box = document.getElementById('figures');
    const group = (title, items, className) => {
      const node = el('div', 'figure-group');
      node.append(el('b', null, title));
      if (items.length === 0) node.append(el('span', 'none', 'none'));
      for (const [name, count] of items) node.append(el('span', 'figure ' + className, name + ' ' + count));
      box.append(node);
    };
    group('converted:', figures.converted, '');
    group('faults:', figures.faults, 'fault');
  }

  // The rows in view, laid out where they stand in the whole list.
  const list = document.getElementById('list');
  const listRows = document.getElementById('list-rows');
  let drawn = new Map();

  function rowElement(position) {
    const row = shown[position];
    const entry = row.entry;
    const node = el('div', 'row');
    node.setAttribute('role', 'option');
    node.dataset.position = String(position);
    node.style.top = position * ROW_HEIGHT + 'px';
    node.append(el('span', null, String(entry.index)), el('span', null, textOf(entry.method)),
      el('span', null, entry.status === null ? '' : String(entry.status)), el('span', 'url', row.url));
    const marks = el('span');
    for (const fault of row.faults) marks.append(el('span', 'mark fault', fault));
    if (row.truncated) marks.append(el('span', 'mark', 'truncated'));
    if (row.notText) marks.append(el('span', 'mark', 'not text'));
    if (row.failed) marks.append(el('span', 'mark', row.failed + ' not converted'));
    node.append(marks);
    return node;
  }

  function drawRows() {
    const first = Math.max(0, Math.floor(list.scrollTop / ROW_HEIGHT) - OVERSCAN);
    const last = Math.min(shown.length, Math.ceil((list.scrollTop + list.clientHeight) / ROW_HEIGHT) + OVERSCAN);
    const next = new Map();
    for (let position = first; position < last; position++) {
      let node = drawn.get(position);
      if (!node) {
        node = rowElement(position);
        listRows.append(node);
      }
      node.classList.toggle('selected', shown[position] === rows[selected]);
      next.set(position, node);
    }
    for (const [position, node] of drawn) if (!next.has(position)) node.remove();
    drawn = next;
  }

  function redrawList() {
    for (const node of drawn.values()) node.remove();
    drawn = new Map();
    listRows.style.height = shown.length * ROW_HEIGHT + 'px';
    document.getElementById('shown').textContent = shown.length + ' of ' + rows.length + ' entries';
    drawRows();
  }

  function applyFilter() {
    const words = document.getElementById('filter').value.trim().toLowerCase();
    const faultsOnly = document.getElementById('faults-only').checked;
    shown = rows.filter((row) => (!faultsOnly || row.faults.length > 0) && (!words || row.search.includes(words)));
    list.scrollTop = 0;
    redrawList();
    // What the list now shows, for whoever waits on the filter.
    document.getElementById('shown').dataset.filter = words;
  }

  // One value as the page shows it: text, bytes as hex and base64, or none.
  function valueNode(value, absent) {
    const cell = document.createDocumentFragment();
    if (value === null || value === undefined) {
      cell.append(el('span', 'none', absent));
    } else if (isBytes(value)) {
      const bytes = atob(value.base64);
      const hex = [];
      for (let i = 0; i < Math.min(bytes.length, HEX_BYTES); i++) {
        hex.push(bytes.charCodeAt(i).toString(16).padStart(2, '0') + (i % 16 === 15 ? '\n' : ' '));
      }
      cell.append(el('span', 'bytes-label', 'hex (' + bytes.length + ' bytes)'), longText(hex.join(''), bytes.length > HEX_BYTES));
      cell.append(el('span', 'bytes-label', 'base64'), longText(value.base64));
    } else if (value === '') {
      cell.append(el('span', 'none', 'empty'));
    } else {
      cell.append(longText(value));
    }
    return cell;
  }

  function longText(text, cut) {
    const node = el('pre', null, text.length > SHOWN_CHARACTERS ? text.slice(0, SHOWN_CHARACTERS) : text);
    if (cut || text.length > SHOWN_CHARACTERS) node.append(el('span', 'cut', '\n… (cut here)'));
    return node;
  }

  function reasonOf(item, callFaults, isName) {
    if (item.s) return 'left as recorded: not among the values this file marks as converted';
    const notes = [];
    if (item.u) notes.push('not read: the recorded content encoding is not base64');
    const failed = isName ? item.n === null : item.v === null;
    if (failed && !item.u) {
      notes.push('not converted' + (callFaults.length ? ': ' + callFaults.join(', ') : ''));
    }
    if (item.t) notes.push('truncated: the ' + converted + ' text ends at the encoded NUL (%00)');
    if (isBytes(item.v) || isBytes(item.V)) notes.push('not text: shown as hex and base64');
    return notes.join('; ');
  }

  function table(headings) {
    const node = el('table');
    const head = el('tr');
    for (const heading of headings) head.append(el('th', null, heading));
    node.append(head);
    return node;
  }

  function valueRow(cells, note, failed) {
    const row = el('tr', failed ? 'failed' : (note ? 'flagged' : ''));
    for (const cell of cells) {
      const td = el('td');
      td.append(cell);
      row.append(td);
    }
    row.append(el('td', 'note', note));
    return row;
  }

  function listSection(entry, key, title, call) {
    const pairs = entry.lists[key];
    if (!pairs) return null;
    const section = el('div', 'part');
    section.dataset.part = key;
    section.append(el('h3', null, title + ' (' + pairs.length + ')'));
    const body = table(['name', converted + ' value', 'recorded text', 'note']);
    const faults = countedFaults(entry[call]);
    for (const pair of pairs) {
      const nameFailed = pair.n === null;
      const notes = [];
      if (nameFailed) notes.push('name ' + reasonOf(pair, faults, true));
      const valueNote = reasonOf(pair, faults, false);
      if (valueNote) notes.push(valueNote);
      const name = valueNode(nameFailed ? pair.N : pair.n, '');
      if (!nameFailed && 'N' in pair) name.append(el('span', 'bytes-label', 'recorded name'), valueNode(pair.N, ''));
      const failed = !pair.s && (nameFailed || pair.v === null);
      body.append(valueRow([name, valueNode(pair.v, 'not converted'), valueNode(recordedOf(pair, 'v', 'V'), '')],
        notes.join('; '), failed));
    }
    section.append(body);
    return section;
  }

  function fieldSection(entry) {
    const present = FIELDS.filter(([key]) => entry.fields[key]);
    if (present.length === 0) return null;
    const section = el('div', 'part');
    section.dataset.part = 'fields';
    section.append(el('h3', null, 'Bodies, search path and header blocks'));
    const body = table(['part', converted, 'recorded text', 'note']);
    const faults = countedFaults(entry.result);
    for (const [key, title] of present) {
      const field = entry.fields[key];
      const note = reasonOf(field, faults, false);
      body.append(valueRow([el('span', null, title), valueNode(field.v, 'not converted'),
        valueNode(recordedOf(field, 'v', 'V'), '')], note, field.v === null && !field.s));
    }
    section.append(body);
    return section;
  }

  function callsSection(entry) {
    const section = el('div', 'part calls');
    section.append(el('h3', null, 'Call results'));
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
    callRow(figures.conversion + ': the exchange', entry.result);
    callRow(figures.conversion + ': query and form parameters', entry.parameters);
    section.append(body);
    return section;
  }

  function showDetail() {
    const detail = document.getElementById('detail');
    detail.replaceChildren();
    if (selected < 0) {
      detail.hidden = true;
      return;
    }
    const row = rows[selected];
    const entry = row.entry;
    detail.hidden = false;
    detail.dataset.index = String(entry.index);
    detail.append(el('h2', 'url', textOf(entry.method) + ' ' + row.url));
    const facts = ['entry ' + entry.index, entry.status === null ? 'no status' : 'status ' + entry.status];
    if (entry.started) facts.push(textOf(entry.started));
    detail.append(el('p', null, facts.join(' · ')));
    const recorded = el('p', 'url');
    recorded.append(el('b', null, 'recorded URL: '), valueNode(entry.url, ''));
    detail.append(recorded);
    const parts = [callsSection(entry), ...LISTS.map(([key, title, call]) => listSection(entry, key, title, call)),
      fieldSection(entry)];
    for (const part of parts) if (part) detail.append(part);
  }

  function select(position) {
    if (position < 0 || position >= shown.length) return;
    selected = rows.indexOf(shown[position]);
    const top = position * ROW_HEIGHT;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + ROW_HEIGHT > list.scrollTop + list.clientHeight) list.scrollTop = top + ROW_HEIGHT - list.clientHeight;
    drawRows();
    showDetail();
  }

  let filterTimer = 0;
  document.getElementById('filter').addEventListener('input', () => {
    clearTimeout(filterTimer);
    filterTimer = setTimeout(applyFilter, 120);
  });
  document.getElementById('faults-only').addEventListener('change', applyFilter);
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
    if (node) select(Number(node.dataset.position));
  });
  list.addEventListener('keydown', (event) => {
    const position = shown.indexOf(rows[selected]);
    if (event.key === 'ArrowDown') select(position + 1);
    else if (event.key === 'ArrowUp') select(Math.max(0, position - 1));
    else return;
    event.preventDefault();
  });

  showFigures();
  applyFilter();
  document.body.dataset.ready = 'true';
})();
