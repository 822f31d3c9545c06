// The playground page: reads the word list from the text area (or from the
// address's #model=NAME&words= fragment), has the coder in WebAssembly
// analyse it and draws the table, the summary and the histogram.
'use strict';

(function () {
  // At most this many table rows are drawn: a row's bar is a dozen
  // elements, and a page of a hundred thousand rows would stall the browser.
  // The summary and the histogram always cover every word.
  const MAX_ROWS = 500;
  // Words handed to the coder in one call; the page checks the time after
  // each call and lets the browser breathe every LONGEST_SLICE_MS, so a long
  // pasted list never freezes it, and typing more stops the coding under way.
  const WORDS_PER_CALL = 2000;
  const LONGEST_SLICE_MS = 40;
  // Typing waits this long for the next key before the list is coded again.
  const TYPING_PAUSE_MS = 120;
  // An address longer than this is not kept: browsers refuse or cut
  // addresses of a few megabytes, and a cut list would be a wrong one.
  const MAX_FRAGMENT_CHARACTERS = 100000;
  // As wordcode reads a model file.
  const MAX_MODEL_BYTES = 1 << 20;
  // The bars are drawn on one scale, so that the 32-bit mark lines up.
  const BAR_BITS = 64;
  // The address names the model, then holds the list: #model=NAME&words=...
  // (#words=... alone, as 1.0 wrote it, is the built-in model's).
  const MODEL_PREFIX = '#model=';
  const WORDS_PREFIX = 'words=';
  const FRAGMENT_PREFIX = '#' + WORDS_PREFIX;
  // A name from an address is shown cut to this many characters.
  const MAX_SHOWN_NAME = 40;
  const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

  const byId = (id) => document.getElementById(id);
  const wordsArea = byId('words');
  const tableBody = document.querySelector('#word-table tbody');
  const results = byId('results');

  let playground = null;  // the coder, once the WebAssembly module is ready
  let run = 0;            // the coding under way; a newer one stops it
  let typingTimer = 0;
  let fragmentWritten = null;  // the fragment this page wrote last
  // The model an address named that the page does not have: until one is
  // chosen, no codes are shown, since they would be another model's.
  let wantedModel = null;
  let modelLabel = 'built-in';  // what "In use" says of the model in use

  // One word a line, as wordcode reads a list: a CR before the LF belongs
  // to the line end (one that ends the text is the word's), a byte-order
  // mark at the start is skipped, and empty lines are not words. A line of
  // spaces is a word, as it is to wordcode.
  function wordsOf(text) {
    if (text.startsWith('\uFEFF')) {
      text = text.slice(1);
    }
    const words = [];
    const lines = text.split('\n');
    for (const [index, line] of lines.entries()) {
      const endsInLf = index < lines.length - 1;
      const word = endsInLf && line.endsWith('\r') ? line.slice(0, -1) : line;
      if (word !== '') {
        // A lone surrogate has no UTF-8 form (the conversion to the coder
        // would take the next character with it): it becomes U+FFFD, as
        // wordcode shows a byte that is not UTF-8.
        words.push(word.replace(LONE_SURROGATE, '\uFFFD'));
      }
    }
    return words;
  }

  // "1 word", "2,001 words".
  function counted(count, one, many) {
    return `${count.toLocaleString('en')} ${count === 1 ? one : many}`;
  }

  function show(element, text) {
    element.textContent = text;
    element.hidden = text === '';
  }

  function percentLine(count, percent) {
    return `${count.toLocaleString('en')} (${percent} %)`;
  }

  function symbolName(symbol) {
    return symbol === ' ' ? 'space' : `'${symbol}'`;
  }

  // The bits of each symbol as segments of one bar, from the running total
  // before it to the one after it, with the 32-bit mark across the bar.
  function barOf(row) {
    const bar = document.createElement('div');
    bar.className = 'bar';
    bar.setAttribute('role', 'img');
    const figure = (row.tenths / 10).toFixed(1);
    bar.setAttribute('aria-label', `${figure} bits, ${row.fits ? 'within' : 'over'} the 32`);
    let before = 0;
    row.symbols.forEach((cost, i) => {
      const from = Math.min(before, BAR_BITS);
      const to = Math.min(cost.total, BAR_BITS);
      before = cost.total;
      if (to <= from) {
        return;
      }
      const segment = document.createElement('span');
      segment.className = 'sym' + (i % 2 ? ' alt' : '') + (cost.padding ? ' padding' : '') +
        (cost.coded ? '' : ' uncoded');
      segment.style.left = `${(100 * from) / BAR_BITS}%`;
      segment.style.width = `${(100 * (to - from)) / BAR_BITS}%`;
      segment.textContent = cost.symbol === ' ' ? '␣' : cost.symbol;
      segment.title = `${symbolName(cost.symbol)}${cost.padding ? ' (padding)' : ''}` +
        `${cost.coded ? '' : ' (past the 32 bits)'}: ${cost.bits.toFixed(1)} bits, ` +
        `${cost.total.toFixed(1)} in all`;
      bar.appendChild(segment);
    });
    const mark = document.createElement('span');
    mark.className = 'mark';
    mark.style.left = `${(100 * 32) / BAR_BITS}%`;
    bar.appendChild(mark);
    return bar;
  }

  function cell(tag, className, label, content) {
    const element = document.createElement(tag);
    element.className = className;
    element.dataset.label = label;
    if (typeof content === 'string') {
      element.textContent = content;
    } else if (content) {
      element.appendChild(content);
    }
    return element;
  }

  function rowElement(word, row) {
    const tr = document.createElement('tr');
    tr.dataset.word = word;
    const wordCell = cell('th', 'word', 'Word', word);
    wordCell.scope = 'row';
    tr.appendChild(wordCell);
    if (row.refused) {
      tr.dataset.refused = 'true';
      const reason = cell('td', 'verdict', 'Verdict', `not coded: ${row.refused}`);
      reason.colSpan = 4;
      tr.appendChild(reason);
      return tr;
    }
    tr.dataset.code = row.code;
    tr.dataset.fits = String(row.fits);
    tr.dataset.exact = String(row.exact);
    tr.appendChild(cell('td', 'code', 'Code', row.code));
    const verdict = document.createElement('span');
    verdict.className = row.fits && !row.empty ? 'fits-yes' : 'fits-no';
    verdict.textContent = row.verdict;
    tr.appendChild(cell('td', 'verdict', 'Verdict', verdict));
    tr.appendChild(cell('td', 'decoded', 'Decoded', row.decoded));
    const bits = cell('td', 'bits', 'Bits', barOf(row));
    const figure = document.createElement('span');
    figure.className = 'bar-figure';
    figure.textContent = `${(row.tenths / 10).toFixed(1)} bits`;
    bits.appendChild(figure);
    tr.appendChild(bits);
    return tr;
  }

  function drawHistogram(summary) {
    const chart = byId('histogram');
    chart.textContent = '';
    const largest = Math.max(1, ...summary.histogram.map((bucket) => bucket.words));
    summary.histogram.forEach((bucket, i) => {
      const last = i === summary.histogram.length - 1;
      const range = last ? `${bucket.fromBits}+` : `${bucket.fromBits}–${bucket.fromBits + 4}`;
      const item = document.createElement('div');
      item.className = 'bucket' + (i === summary.markBucket ? ' mark' : '') +
        (i > summary.markBucket ? ' over' : '');
      item.setAttribute('role', 'listitem');
      item.dataset.fromBits = String(bucket.fromBits);
      item.dataset.words = String(bucket.words);
      item.setAttribute('aria-label', `${range} bits: ${bucket.words} words` +
        (i > summary.markBucket ? ', over 32 bits' : ''));
      const count = document.createElement('span');
      count.className = 'count';
      count.textContent = bucket.words ? bucket.words.toLocaleString('en') : '';
      const plot = document.createElement('span');
      plot.className = 'plot';
      const column = document.createElement('span');
      column.className = 'column';
      column.style.height = `${(100 * bucket.words) / largest}%`;
      plot.appendChild(column);
      const label = document.createElement('span');
      label.className = 'range';
      label.textContent = last ? range : String(bucket.fromBits);
      item.append(count, plot, label);
      chart.appendChild(item);
    });
  }

  function drawSummary(summary, words) {
    const wordsCell = byId('sum-words');
    wordsCell.dataset.value = String(summary.words);
    wordsCell.textContent = summary.words.toLocaleString('en');
    const fit = byId('sum-fit');
    fit.dataset.value = String(summary.fit);
    fit.dataset.percent = summary.fitPercent;
    fit.textContent = percentLine(summary.fit, summary.fitPercent);
    const exact = byId('sum-exact');
    exact.dataset.value = String(summary.exact);
    exact.dataset.percent = summary.exactPercent;
    exact.textContent = percentLine(summary.exact, summary.exactPercent);
    const groups = byId('sum-groups');
    groups.dataset.value = String(summary.collisionGroups);
    const byKey = byId('group-by').value === 'keys';
    groups.textContent = summary.collisionGroups === 0 ? '0'
      : `${summary.collisionGroups.toLocaleString('en')} ` +
        `(${counted(summary.collidingLines, byKey ? 'key' : 'line', byKey ? 'keys' : 'lines')})`;

    const list = byId('group-list');
    list.textContent = '';
    for (const group of summary.groups) {
      const item = document.createElement('li');
      // By key, the keys' first spellings; by line, the lines and how many
      // keys they have, as wordcode collisions --json gives them.
      const lines = group.lines ?? group.words;
      item.dataset.code = group.code;
      item.dataset.lines = JSON.stringify(lines);
      const code = document.createElement('code');
      code.textContent = group.code;
      item.append(code, `: ${lines.join(', ')}`);
      if (group.lines) {
        item.dataset.keys = String(group.keys);
        item.append(` (${counted(group.keys, 'key', 'keys')})`);
      }
      list.appendChild(item);
    }
    if (summary.collisionGroups > summary.groups.length) {
      const item = document.createElement('li');
      item.textContent = `and ${counted(summary.collisionGroups - summary.groups.length, 'group', 'groups')} more`;
      list.appendChild(item);
    }
    byId('groups').hidden = summary.collisionGroups === 0;

    show(byId('skipped-note'), summary.skipped === 0 ? ''
      : `${counted(summary.skipped, 'line is', 'lines are')} not words to the coder (longer than 4096 ` +
        'bytes, or holding a NUL character), as wordcode skips them; they are not counted.');
    show(byId('rows-note'), words.length <= MAX_ROWS ? ''
      : `The table shows the first ${MAX_ROWS} of ${counted(words.length, 'line', 'lines')}; ` +
        'the summary and the histogram cover every word.');
    drawHistogram(summary);
  }

  // Marks the rows whose code two or more distinct lines (or keys) share, in words
  // as well as in colour.
  function markShared() {
    for (const tr of tableBody.rows) {
      if (!tr.dataset.code || !playground.isShared(parseInt(tr.dataset.code, 16))) {
        continue;
      }
      tr.classList.add('shared');
      const mark = document.createElement('span');
      mark.className = 'shared-mark';
      mark.textContent = 'shares a code';
      tr.querySelector('td.verdict').append(' ', mark);
    }
  }

  // Codes the list in slices, so that the page stays responsive; a newer
  // run (more typing, another model) stops this one at its next slice.
  function codeList(words) {
    const thisRun = ++run;
    results.dataset.state = 'working';
    tableBody.textContent = '';
    playground.startList(byId('group-by').value);
    if (wantedModel !== null) {
      drawSummary(playground.summary(), []);
      byId('status').textContent = `The address names ${wantedModelText()}, which this page does not ` +
        'have: load its model file to see the codes.';
      results.dataset.state = 'model-missing';
      return;
    }
    let next = 0;
    const step = () => {
      if (thisRun !== run) {
        return;
      }
      const sliceEnd = performance.now() + LONGEST_SLICE_MS;
      const rows = document.createDocumentFragment();
      while (next < words.length && performance.now() < sliceEnd) {
        const batch = words.slice(next, next + WORDS_PER_CALL);
        const detailed = playground.addWords(batch.join('\n'), Math.max(0, MAX_ROWS - next));
        detailed.forEach((row, i) => rows.appendChild(rowElement(batch[i], row)));
        next += batch.length;
      }
      tableBody.appendChild(rows);
      if (next < words.length) {
        byId('status').textContent = `Coding… ${next.toLocaleString('en')} of ` +
          `${counted(words.length, 'line', 'lines')}`;
        setTimeout(step, 0);
        return;
      }
      drawSummary(playground.summary(), words);
      markShared();
      const coded = playground.summary().words;
      byId('status').textContent = words.length === 0 ? 'No words yet: type some above.'
        : `Coded ${counted(coded, 'word', 'words')} with the model ${playground.fingerprint()}.`;
      results.dataset.state = 'done';
    };
    step();
  }

  // The model's part of the address: a shipped model's name or a fingerprint.
  function modelFragment() {
    return MODEL_PREFIX + encodeURIComponent(wantedModel ?? playground.addressName());
  }

  // The fragment of a list, or null when it is too long to keep. An empty
  // list of the built-in model needs no fragment.
  function fragmentOf(words) {
    if (words.length === 0) {
      return wantedModel === null && playground.usesBuiltIn() ? '' : modelFragment();
    }
    const text = words.join('\n');
    // Percent-encoding never shortens a text: a list already too long is
    // not encoded at all, which for megabytes would hold the page up.
    if (text.length > MAX_FRAGMENT_CHARACTERS) {
      return null;
    }
    const fragment = `${modelFragment()}&${WORDS_PREFIX}${encodeURIComponent(text)}`;
    return fragment.length > MAX_FRAGMENT_CHARACTERS ? null : fragment;
  }

  // Keeps the address's fragment the list's, without a history entry per key.
  function writeFragment(words) {
    let fragment = fragmentOf(words);
    let note = '';
    if (fragment === null) {
      fragment = modelFragment();
      note = `This list is too long to keep in the address (over ${MAX_FRAGMENT_CHARACTERS.toLocaleString('en')} ` +
        'characters), so the address holds no list.';
    }
    show(byId('fragment-note'), note);
    if (fragment === location.hash) {
      return;
    }
    fragmentWritten = fragment;
    const address = location.href.split('#')[0] + fragment;
    try {
      history.replaceState(history.state, '', address);
    } catch (error) {
      location.replace(address);  // where history refuses, as some browsers do for file:
    }
  }

  // The model and the list the address names, each null when it names
  // none; undefined when it cannot be read (which the page then says).
  function fragmentParts() {
    const hash = location.hash;
    try {
      if (hash.startsWith(FRAGMENT_PREFIX)) {
        return { model: null, words: decodeURIComponent(hash.slice(FRAGMENT_PREFIX.length)) };
      }
      if (!hash.startsWith(MODEL_PREFIX)) {
        return { model: null, words: null };
      }
      const rest = hash.slice(MODEL_PREFIX.length);
      const end = rest.indexOf('&');
      const model = decodeURIComponent(end === -1 ? rest : rest.slice(0, end));
      if (end === -1) {
        return { model, words: null };
      }
      const list = rest.slice(end + 1);
      if (!list.startsWith(WORDS_PREFIX)) {
        return undefined;
      }
      return { model, words: decodeURIComponent(list.slice(WORDS_PREFIX.length)) };
    } catch (error) {
      return undefined;
    }
  }

  // A name from an address as a message shows it: quoted, control
  // characters as \xHH, cut after MAX_SHOWN_NAME characters.
  function shownName(name) {
    const characters = [...name];
    const kept = characters.slice(0, MAX_SHOWN_NAME).join('').replace(/[\x00-\x1F\x7F]/g,
      (c) => `\\x${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`);
    return `"${kept}"${characters.length > MAX_SHOWN_NAME ? '...' : ''}`;
  }

  function wantedModelText() {
    return /^[0-9A-Fa-f]{8}$/.test(wantedModel) ? `the model of fingerprint ${wantedModel.toUpperCase()}`
      : `the model ${shownName(wantedModel)}`;
  }

  // Codes with the model an address names where the page has it (the
  // built-in one, a shipped one, or the one in use); otherwise waits for it.
  function useModelNamed(name) {
    if (name === null) {
      // A list without a model is the built-in model's, as 1.0 wrote it.
      playground.useBuiltIn();
      wantedModel = null;
      modelLabel = 'built-in';
    } else if (playground.useNamed(name)) {
      wantedModel = null;
      if (playground.usesBuiltIn()) {
        modelLabel = 'built-in';
      } else if (playground.addressName() !== playground.fingerprint()) {
        modelLabel = playground.addressName();
      }
    } else {
      wantedModel = name;
    }
    showModel();
    decodeBox();
  }

  function listChanged() {
    clearTimeout(typingTimer);
    typingTimer = 0;
    const words = wordsOf(wordsArea.value);
    writeFragment(words);
    codeList(words);
  }

  function readFragment() {
    const parts = fragmentParts();
    if (parts === undefined) {
      // The address stays as the user gave it, and the note stays up,
      // until the user changes the list.
      show(byId('fragment-note'), 'The address holds a model or a word list that is not valid ' +
        'percent-encoding, or is not of the form #model=NAME&words=WORDS: it was not read.');
      codeList(wordsOf(wordsArea.value));
      return;
    }
    if (parts.model !== null || parts.words !== null) {
      useModelNamed(parts.model);
    }
    if (parts.words !== null) {
      wordsArea.value = parts.words;
    }
    listChanged();
  }

  function decodeBox() {
    const output = byId('decode-output');
    // Untrimmed: wordcode decode refuses a code with spaces around it too.
    const text = byId('decode-input').value;
    delete output.dataset.text;
    delete output.dataset.error;
    delete output.dataset.waiting;
    if (text === '') {
      output.textContent = '';
      return;
    }
    if (wantedModel !== null) {
      output.dataset.waiting = 'true';
      output.textContent = `(load ${wantedModelText()} to decode)`;
      return;
    }
    // Codes as wordcode reads them: 1 to 8 hexadecimal digits, with or without 0x.
    const digits = /^0[xX]/.test(text) ? text.slice(2) : text;
    if (!/^[0-9A-Fa-f]{1,8}$/.test(digits)) {
      output.dataset.error = 'true';
      output.textContent = `${JSON.stringify(text)} is not a code: expected 1 to 8 hexadecimal digits, with or without 0x`;
      return;
    }
    const decoded = playground.decode(parseInt(digits, 16));
    output.dataset.text = decoded;
    output.textContent = decoded === '' ? '(nothing but padding)' : decoded;
  }

  function showModel() {
    const waiting = wantedModel !== null;
    byId('model-in-use').textContent = waiting ? 'none' : modelLabel;
    byId('model-fingerprint').textContent = waiting ? '' : playground.fingerprint();
    byId('builtin-model').disabled = !waiting && playground.usesBuiltIn();
  }

  async function loadModelFile() {
    const input = byId('model-file');
    const file = input.files[0];
    if (!file) {
      return;
    }
    let message;
    if (file.size > MAX_MODEL_BYTES) {
      message = `${file.name}: too large for a model file (over 1 MiB)`;
    } else {
      // The bytes as they are, so that the loader judges what wordcode would.
      let bytes = null;
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (error) {
        message = `${file.name}: cannot be read: ${error.message}`;
      }
      if (bytes) {
        message = playground.loadModel(bytes, file.name);
      }
    }
    input.value = '';  // so that the same file can be loaded again after a change
    const errorBox = byId('model-error');
    if (message !== '') {
      show(errorBox, message);  // the model in use and the table stay as they were
      return;
    }
    show(errorBox, '');
    wantedModel = null;
    modelLabel = file.name;
    showModel();
    decodeBox();
    listChanged();
  }

  function useBuiltIn() {
    playground.useBuiltIn();
    wantedModel = null;
    modelLabel = 'built-in';
    show(byId('model-error'), '');
    showModel();
    decodeBox();
    listChanged();
  }

  function start(module) {
    playground = new module.Playground();
    byId('builtin-fingerprint').textContent = playground.builtInFingerprint();
    showModel();
    wordsArea.addEventListener('input', () => {
      clearTimeout(typingTimer);
      typingTimer = setTimeout(listChanged, TYPING_PAUSE_MS);
    });
    byId('decode-input').addEventListener('input', decodeBox);
    byId('model-file').addEventListener('change', loadModelFile);
    byId('builtin-model').addEventListener('click', useBuiltIn);
    byId('group-by').addEventListener('change', () => codeList(wordsOf(wordsArea.value)));
    // A fragment typed or pasted into the address; not the page's own.
    window.addEventListener('hashchange', () => {
      if (location.hash !== fragmentWritten) {
        readFragment();
      }
    });
    readFragment();
    decodeBox();
    document.body.dataset.ready = 'true';
  }

  createPlaygroundModule().then(start, (error) => {
    byId('status').textContent = `The coder could not start: ${error}`;
    results.dataset.state = 'failed';
  });
})();
