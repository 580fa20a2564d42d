// setc view: builds the pages, the panel, the search, the table and the
// findings from the set's data that setc wrote into #set-data. Every text
// of the set goes into the page as text (textContent), never as markup.
'use strict';
(function () {
  const data = JSON.parse(document.getElementById('set-data').textContent);
  const recs = data.recs; // in file order
  const W = data.screen[0], H = data.screen[1];
  const main = document.querySelector('main');
  const screen = document.getElementById('screen');
  const tableView = document.getElementById('table-view');
  const panel = document.getElementById('panel');
  const tabs = document.getElementById('tabs');
  const search = document.getElementById('search');
  const stages = new Map(); // page number -> its stage
  const tabOf = new Map(); // page number or 'table' -> its tab
  const elOf = []; // record index -> its element
  const findingsOf = new Map(); // record index -> its findings
  let current = null; // the page shown, or 'table'
  let hovered = null; // the control under the pointer
  let query = '';
  let haystack = null; // per record: the lower-case texts that search looks at
  let tableSort = { key: 'n', dir: 1 };

  function make(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function px(v) { return v + 'px'; }

  // ---- pages -----------------------------------------------------------------

  function control(i) {
    const r = recs[i];
    const e = make('div', 'ctl ' + r.cls);
    e.tabIndex = 0;
    e.dataset.i = i;
    e.dataset.n = r.n;
    e.dataset.kind = r.kt;
    e.dataset.code = r.c;
    e.setAttribute('aria-label', r.kt + ': ' + r.l.replace(/\n/g, ' '));
    e.style.left = px(r.x);
    e.style.top = px(r.y);
    e.style.width = px(Math.max(r.w, 0));
    e.style.height = px(Math.max(r.h, 0));
    // Narrow controls (separators) stay plain; a small lamp's number is on its plate.
    if (r.w >= 16 && r.tag === undefined) {
      // The placeholder text, smaller where it would not fit.
      e.textContent = r.l;
      const lines = r.l.split('\n');
      const widest = Math.max(...lines.map(l => l.length));
      if (lines.length * 12.5 > r.h - 2 || widest * 6 > r.w - 4) e.classList.add('small');
    }
    elOf[i] = e;
    return e;
  }

  function buildPage(pg) {
    const stage = make('div', 'stage');
    stage.dataset.page = pg.n;
    stage.hidden = true;
    stage.style.width = px(W);
    stage.style.height = px(H);
    const frag = document.createDocumentFragment();
    for (const i of pg.order) frag.appendChild(control(i));
    // LED numbers and stack marks last, so no neighbour covers them.
    for (const i of pg.order) {
      const r = recs[i];
      if (r.tag === undefined) continue;
      const t = make('span', 'tag', r.tag);
      t.style.left = px(r.x + r.w / 2);
      t.style.top = px(r.tagY);
      frag.appendChild(t);
    }
    for (const [t, r, n] of pg.stacks) {
      const s = make('span', 'stack', 'x' + n + ' stacked');
      s.style.right = px(W - r);
      s.style.top = px(t);
      frag.appendChild(s);
    }
    frag.appendChild(make('span', 'pagename', 'page ' + pg.n));
    stage.appendChild(frag);
    screen.appendChild(stage);
    stages.set(pg.n, stage);
  }

  function fit() {
    const aw = main.clientWidth - 16, ah = main.clientHeight - 16;
    const scale = Math.max(0.25, Math.min(aw / W, ah / H));
    screen.style.width = px(W * scale);
    screen.style.height = px(H * scale);
    for (const stage of stages.values()) stage.style.transform = 'scale(' + scale + ')';
    if (!panel.hidden && panel.dataset.i !== undefined) place(elOf[panel.dataset.i]);
  }

  // ---- tabs ------------------------------------------------------------------

  function addTab(key, label, count) {
    const b = make('button', '', label);
    b.type = 'button';
    b.setAttribute('role', 'tab');
    b.setAttribute('aria-selected', 'false');
    if (key === 'table') b.dataset.view = 'table';
    else b.dataset.page = key;
    b.appendChild(make('span', 'count', count));
    b.appendChild(make('span', 'badge')).hidden = true;
    b.addEventListener('click', () => select(key));
    tabs.appendChild(b);
    tabOf.set(key, b);
  }

  function select(key) {
    if (current === key) return;
    current = key;
    hidePanel();
    for (const [k, b] of tabOf) b.setAttribute('aria-selected', String(k === key));
    for (const [n, stage] of stages) stage.hidden = n !== key;
    screen.hidden = key === 'table';
    tableView.hidden = key !== 'table';
    if (key === 'table') buildTable();
  }

  // ---- the panel -------------------------------------------------------------

  function scriptLines(script) {
    const lines = script.split(/\r\n|\r|\n/);
    if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
    return lines;
  }

  function fillPanel(i) {
    const r = recs[i];
    panel.replaceChildren();
    panel.appendChild(make('h2', '', r.kt + ' \u00b7 record ' + r.n + ' \u00b7 page ' + r.p));
    const table = make('table');
    for (const [k, v] of r.rows) {
      const tr = table.insertRow();
      tr.appendChild(make('th', '', k));
      tr.appendChild(make('td', '', v));
    }
    for (const f of findingsOf.get(i) || []) {
      const tr = table.insertRow();
      tr.className = f.e ? 'error' : 'note';
      tr.appendChild(make('th', '', f.e ? 'Check: error' : 'Check: note'));
      tr.appendChild(make('td', '', f.t));
    }
    panel.appendChild(table);
    if (r.sc !== undefined) {
      panel.appendChild(make('h3', '', r.sct));
      const ol = make('ol', 'script');
      for (const line of scriptLines(r.sc)) ol.appendChild(make('li', '', line));
      panel.appendChild(ol);
    }
  }

  function place(e) {
    const rect = e.getBoundingClientRect();
    const pw = panel.offsetWidth, ph = panel.offsetHeight;
    const vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
    let x = rect.right + 10;
    if (x + pw > vw - 4) x = rect.left - pw - 10;
    if (x < 4) x = Math.max(4, Math.min(rect.left, vw - pw - 4));
    let y = Math.min(Math.max(rect.top, 4), vh - ph - 4);
    if (y < 4) y = 4;
    panel.style.left = px(x);
    panel.style.top = px(y);
  }

  // The panel never takes the pointer (it would cover neighbours); the
  // wheel over a focused control scrolls its panel when that runs long.
  function showPanel(e, pinned) {
    const i = Number(e.dataset.i);
    if (panel.dataset.i !== String(i) || panel.hidden) {
      fillPanel(i);
      panel.dataset.i = i;
      panel.scrollTop = 0;
    }
    panel.classList.toggle('pinned', pinned);
    panel.hidden = false;
    let more = panel.querySelector('.more');
    if (more) more.remove();
    if (panel.scrollHeight > panel.clientHeight) {
      more = make('p', 'more', pinned ? 'The wheel over the control scrolls this panel.'
        : 'Click the control, then the wheel over it scrolls this panel.');
      panel.insertBefore(more, panel.firstChild.nextSibling);
    }
    place(e);
  }

  screen.addEventListener('wheel', ev => {
    const focused = focusedControl();
    if (!focused || panel.hidden || panel.dataset.i !== focused.dataset.i) return;
    if (!ev.target.closest || ev.target.closest('.ctl') !== focused) return;
    if (panel.scrollHeight <= panel.clientHeight) return;
    panel.scrollTop += ev.deltaY;
    ev.preventDefault();
  }, { passive: false });

  function hidePanel() {
    panel.hidden = true;
    delete panel.dataset.i;
  }

  function focusedControl() {
    const a = document.activeElement;
    return a && a.classList && a.classList.contains('ctl') ? a : null;
  }

  // What the panel shows when the pointer or the focus moves on: the control
  // under the pointer, unless that is a background and a control has the
  // focus; else the focused control.
  function settle() {
    const focused = focusedControl();
    if (hovered && !(focused && hovered.classList.contains('bg')))
      showPanel(hovered, hovered === focused);
    else if (focused) showPanel(focused, true);
    else hidePanel();
  }

  // After a jump (a table row, a finding) the pointer stands over whatever
  // moved under it; that counts as hovered only once the pointer moves.
  let pointer = null;
  let hoverHeld = false;
  document.addEventListener('mousemove', ev => {
    const moved = !pointer || ev.clientX !== pointer[0] || ev.clientY !== pointer[1];
    pointer = [ev.clientX, ev.clientY];
    if (hoverHeld && !moved) return;
    hoverHeld = false;
    const c = ev.target.closest ? ev.target.closest('#screen .ctl') : null;
    if (c !== hovered) {
      hovered = c;
      settle();
    }
  });
  screen.addEventListener('mouseleave', ev => {
    hovered = null;
    if (!(ev.relatedTarget && panel.contains(ev.relatedTarget))) settle();
  });
  screen.addEventListener('focusin', () => settle());
  screen.addEventListener('focusout', ev => {
    if (!(ev.relatedTarget && ev.relatedTarget.closest && ev.relatedTarget.closest('.ctl')))
      setTimeout(settle, 0);
  });
  document.addEventListener('keydown', ev => {
    if (ev.key === 'Escape' && focusedControl()) {
      focusedControl().blur();
      hovered = null;
      hidePanel();
    }
  });

  function goTo(i) {
    select(recs[i].p);
    hovered = null;
    hoverHeld = true;
    elOf[i].focus();
    elOf[i].scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  // ---- search ----------------------------------------------------------------

  function searchTexts() {
    return recs.map(r => [r.l, r.t, r.c, r.ky, r.sc, r.im, r.fmt]
      .filter(s => s !== undefined).join('\n').toLowerCase());
  }

  function runSearch() {
    query = search.value.trim().toLowerCase();
    if (query && !haystack) haystack = searchTexts();
    const perPage = new Map();
    let total = 0;
    recs.forEach((r, i) => {
      const hit = query !== '' && haystack[i].includes(query);
      elOf[i].classList.toggle('hit', hit);
      if (hit) {
        perPage.set(r.p, (perPage.get(r.p) || 0) + 1);
        total++;
      }
    });
    screen.classList.toggle('searching', query !== '');
    for (const [k, b] of tabOf) {
      const badge = b.querySelector('.badge');
      const n = k === 'table' ? total : perPage.get(k) || 0;
      badge.textContent = n;
      badge.hidden = !query || n === 0;
    }
    document.getElementById('hits').textContent = !query ? ''
      : total === 0 ? 'no control matches'
        : total === 1 ? '1 control matches' : total + ' controls match';
    if (current === 'table') buildTable();
  }

  // The hits in the order of the tabs and of drawing, for Enter.
  function nextHit() {
    const order = [];
    for (const pg of data.pages)
      for (const i of pg.order) if (elOf[i].classList.contains('hit')) order.push(i);
    if (!order.length) return;
    const now = focusedControl() ? Number(focusedControl().dataset.i) : -1;
    const at = order.indexOf(now);
    goTo(order[(at + 1) % order.length]);
  }

  search.addEventListener('input', runSearch);
  search.addEventListener('keydown', ev => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      nextHit();
    }
  });

  // ---- the table of all controls ---------------------------------------------

  const columns = [
    ['n', 'Record', true], ['p', 'Page', true], ['kt', 'Kind', true], ['cs', 'Code', true],
    ['t', 'Text', false], ['ky', 'Key', false], ['im', 'Image', false], ['sc', 'Script', false],
  ];

  function cellText(r, key) {
    switch (key) {
      case 'cs': return r.c;
      case 't': return r.t !== undefined ? r.t : r.l.replace(/\n/g, ' \u00b7 ');
      case 'sc': return r.sc !== undefined ? scriptLines(r.sc).find(l => l.trim()) || '' : '';
      default: return r[key] !== undefined ? String(r[key]) : '';
    }
  }

  function buildTable() {
    const rows = [];
    recs.forEach((r, i) => { if (!query || elOf[i].classList.contains('hit')) rows.push(i); });
    const { key, dir } = tableSort;
    rows.sort((a, b) => {
      const x = recs[a][key], y = recs[b][key];
      const c = typeof x === 'number' ? x - y : String(x).localeCompare(String(y));
      return c * dir || recs[a].n - recs[b].n;
    });
    const table = make('table');
    const head = table.createTHead().insertRow();
    for (const [k, label, sortable] of columns) {
      const th = make('th');
      if (sortable) {
        const b = make('button', '', label);
        b.type = 'button';
        b.dataset.sort = k;
        if (k === key) b.dataset.dir = dir;
        b.addEventListener('click', () => {
          tableSort = { key: k, dir: tableSort.key === k ? -tableSort.dir : 1 };
          buildTable();
        });
        th.appendChild(b);
      } else {
        th.textContent = label;
      }
      head.appendChild(th);
    }
    const body = table.createTBody();
    for (const i of rows) {
      const r = recs[i];
      const tr = body.insertRow();
      tr.dataset.i = i;
      if (query) tr.className = 'hit';
      for (const [k] of columns) {
        const td = tr.insertCell();
        if (k === 'n') {
          const b = make('button', 'go', String(r.n));
          b.type = 'button';
          b.title = 'Show on page ' + r.p;
          b.addEventListener('click', () => goTo(i));
          td.appendChild(b);
        } else {
          td.textContent = cellText(r, k);
          if (k === 'sc') td.className = 'script';
        }
      }
    }
    const note = make('p', '', query
      ? rows.length + ' of ' + recs.length + ' controls match "' + search.value.trim() + '"'
      : recs.length + ' controls');
    tableView.replaceChildren(note, table);
  }

  // ---- check's findings ------------------------------------------------------

  function buildFindings() {
    const box = document.getElementById('findings');
    const errors = data.findings.filter(f => f.e).length;
    const notes = data.findings.length - errors;
    const details = make('details');
    details.open = errors > 0;
    const plural = (n, word) => n + ' ' + word + (n === 1 ? '' : 's');
    details.appendChild(make('summary', '', 'setc check: ' + plural(errors, 'error') + ', ' +
      plural(notes, 'note')));
    const ul = make('ul');
    for (const f of data.findings) {
      const li = make('li', f.e ? 'error' : 'note');
      const what = (f.e ? 'error: ' : 'note: ') + f.t;
      if (f.r !== undefined) {
        const b = make('button', 'go', what);
        b.type = 'button';
        b.addEventListener('click', () => goTo(f.r));
        li.appendChild(b);
      } else {
        li.textContent = what;
      }
      ul.appendChild(li);
    }
    details.appendChild(ul);
    box.appendChild(details);
  }

  // ---- start -----------------------------------------------------------------

  document.getElementById('summary').textContent =
    recs.length + ' records on ' + data.pages.length + ' pages';
  for (const f of data.findings) {
    if (f.r === undefined) continue;
    if (!findingsOf.has(f.r)) findingsOf.set(f.r, []);
    findingsOf.get(f.r).push(f);
  }
  for (const pg of data.pages) {
    buildPage(pg);
    addTab(pg.n, 'Page ' + pg.n, pg.order.length);
  }
  tabs.appendChild(make('span', 'sep'));
  addTab('table', 'All controls', recs.length);
  buildFindings();
  const wanted = /^#page-(\d+)$/.exec(location.hash);
  // The host starts on page 1, the main page.
  const start = stages.has(1) ? 1 : data.pages[0].n;
  const first = wanted && stages.has(Number(wanted[1])) ? Number(wanted[1]) : start;
  select(first);
  fit();
  window.addEventListener('resize', fit);
  document.documentElement.dataset.ready = '1';
  performance.mark('setc-view-ready');
})();
