// The playground in a real browser: headless Chromium, driven by
// puppeteer-core, opens the built page from disk and from a static server
// on 127.0.0.1, types, pastes and loads model files, and every figure the
// page shows is checked against what the wordcode program says of the same
// input. Prints one line a check and exits non-zero on any failure.
//   node playground_test.mjs --page build/web/index.html --wordcode build/bin/wordcode \
//     --node-modules DIR --model models/american-english-0.1.model --out DIR
// The --model file is a shipped one, beside the others in its folder.
// Chromium is CHROMIUM, or chromium (or chromium-browser) on PATH.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { isDeepStrictEqual, parseArgs } from 'node:util';

import { launchChromium } from './chromium.mjs';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    wordcode: { type: 'string' },
    'node-modules': { type: 'string' },
    model: { type: 'string' },
    out: { type: 'string' },
  },
});
for (const name of ['page', 'wordcode', 'node-modules', 'model', 'out']) {
  if (!options[name]) {
    console.error(`playground_test: --${name} is missing`);
    process.exit(2);
  }
}
for (const name of ['page', 'wordcode', 'node-modules', 'model', 'out']) {
  options[name] = path.resolve(options[name]);  // wordcode runs in other folders too
}
const require = createRequire(path.join(options['node-modules'], 'package.json'));
const puppeteer = require('puppeteer-core');

const WAIT_MS = 20000;  // for a state the page must reach; not a speed goal
const MAX_ROWS = 500;   // the rows the page draws

let passed = 0;
let failed = 0;

function check(name, ok, detail = '') {
  if (ok) {
    ++passed;
    console.log(`ok - ${name}`);
  } else {
    ++failed;
    console.log(`not ok - ${name}${detail ? `\n    ${detail}` : ''}`);
  }
}

function same(name, actual, expected) {
  let got = actual;
  let wanted = expected;
  let where = '';
  // For lists, the first place they differ.
  if (Array.isArray(actual) && Array.isArray(expected)) {
    const at = actual.findIndex((item, i) => !isDeepStrictEqual(item, expected[i]));
    const first = at === -1 ? Math.min(actual.length, expected.length) : at;
    where = `item ${first} of ${actual.length} (expected ${expected.length}): `;
    got = actual[first];
    wanted = expected[first];
  }
  check(name, isDeepStrictEqual(actual, expected),
    `${where}got ${JSON.stringify(got)?.slice(0, 1000)}, expected ${JSON.stringify(wanted)?.slice(0, 1000)}`);
}

// wordcode itself, the reference for every figure.
function wordcode(args, { input = '', cwd = undefined, statuses = [0, 1] } = {}) {
  const result = spawnSync(options.wordcode, args, { input, cwd, encoding: 'utf8', maxBuffer: 1 << 28 });
  if (result.error || !statuses.includes(result.status)) {
    throw new Error(`wordcode ${args.join(' ')}: ${result.error ?? `status ${result.status}`}: ${result.stderr}`);
  }
  return result;
}

const modelArgs = (model) => (model ? ['--model', model] : []);

const fingerprintOf = (model) => JSON.parse(wordcode(['model', '--json', ...(model ? [model] : [])]).stdout)
  .fingerprint;

// The shipped models, by name: the files beside --model.
function shippedModels() {
  const folder = path.dirname(options.model);
  return fs.readdirSync(folder).filter((name) => name.endsWith('.model')).sort()
    .map((name) => ({ name: name.slice(0, -'.model'.length), file: path.join(folder, name) }));
}

// How the page's address names a model file: by its shipped name where it
// is a shipped model (the same bytes of table), else by its fingerprint.
function addressName(file) {
  const table = (text) => text.split('\n').filter((line) => line !== '' && !line.startsWith('#')).join('\n');
  const shipped = shippedModels().find((model) =>
    table(fs.readFileSync(model.file, 'utf8')) === table(fs.readFileSync(file, 'utf8')));
  return shipped ? shipped.name : fingerprintOf(file);
}

// The built-in model ships too: the shipped model of its fingerprint.
function builtInName() {
  const builtIn = fingerprintOf(null);
  return shippedModels().find((model) => fingerprintOf(model.file) === builtIn).name;
}

const addressOf = (model, words) => `#model=${encodeURIComponent(model)}` +
  (words.length === 0 ? '' : `&words=${encodeURIComponent(words.join('\n'))}`);

function expectedRows(words, model) {
  const lines = wordcode(['check', '--json', ...modelArgs(model)], { input: words.join('\n') + '\n' })
    .stdout.trim().split('\n');
  return lines.map((line) => {
    const row = JSON.parse(line);
    return {
      word: row.word,
      code: row.code,
      fits: String(row.fits),
      verdict: row.empty ? 'nothing to code' : row.exact ? 'exact' : row.fits ? 'fits after folding' : 'does not fit',
      decoded: row.decoded,
      bits: `${row.bits.toFixed(1)} bits`,
    };
  });
}

function expectedSummary(words, model) {
  const text = wordcode(['stats', '--json', ...modelArgs(model)], { input: words.join('\n') + '\n' }).stdout;
  const stats = JSON.parse(text);
  // The shares as printed, digit for digit.
  const printed = (key) => text.match(new RegExp(`"${key}": ([0-9.]+)`))[1];
  return {
    words: String(stats.words),
    fitPercent: printed('fit_percent'),
    exactPercent: printed('exact_percent'),
    groups: String(stats.collision_groups),
    histogram: stats.histogram.map((bucket) => [String(bucket.from_bits), String(bucket.words)]),
  };
}

function expectedGroups(words, flags = []) {
  const result = wordcode(['collisions', '--json', ...flags], { input: words.join('\n') + '\n', statuses: [0, 1] });
  return result.stdout.trim().split('\n').filter((line) => line !== '').map((line) => JSON.parse(line));
}

function expectedGroupCodes(words) {
  return expectedGroups(words).map((group) => group.code);
}

// Each choice of what a collision is against wordcode collisions and
// stats with the flag it stands for: the groups' codes, lines and keys.
async function checkGroupChoices(page, label, words) {
  for (const [choice, flags] of [['ignore-case', ['--ignore-case']], ['keys', ['--by-key']], ['lines', []]]) {
    await page.select('#group-by', choice);
    await coded(page, words.length);
    const expected = expectedGroups(words, flags).map((group) =>
      [group.code, JSON.stringify(group.lines ?? group.words), group.keys === undefined ? null : String(group.keys)]);
    const stats = JSON.parse(wordcode(['stats', '--json', ...flags], { input: words.join('\n') + '\n' }).stdout);
    same(`${label}: collisions between ${choice} are those of wordcode collisions ${flags.join(' ')}`,
      await page.evaluate(() => [[...document.querySelectorAll('#group-list li[data-code]')]
        .map((li) => [li.dataset.code, li.dataset.lines, li.dataset.keys ?? null]),
      document.getElementById('sum-groups').dataset.value]),
      [expected, String(stats.collision_groups)]);
  }
}

// What the page shows, read off its elements.
async function tableRows(page) {
  return page.$$eval('#word-table tbody tr', (rows) => rows.map((tr) => ({
    word: tr.dataset.word,
    code: tr.dataset.code,
    fits: tr.dataset.fits,
    verdict: tr.querySelector('td.verdict > span')?.textContent,
    decoded: tr.querySelector('td.decoded')?.textContent,
    bits: tr.querySelector('.bar-figure')?.textContent,
  })));
}

async function pageSummary(page) {
  return page.evaluate(() => ({
    words: document.getElementById('sum-words').dataset.value,
    fitPercent: document.getElementById('sum-fit').dataset.percent,
    exactPercent: document.getElementById('sum-exact').dataset.percent,
    groups: document.getElementById('sum-groups').dataset.value,
    histogram: [...document.querySelectorAll('#histogram .bucket')]
      .map((bucket) => [bucket.dataset.fromBits, bucket.dataset.words]),
  }));
}

// Waits until the page has coded a list of this many words.
async function coded(page, count) {
  await page.waitForFunction(
    (n) => document.getElementById('results').dataset.state === 'done'
      && document.getElementById('sum-words').dataset.value === String(n),
    { timeout: WAIT_MS }, count);
}

// The page's codes, verdicts and figures against wordcode's for one list.
async function checkList(page, label, words, model) {
  const shown = await tableRows(page);
  same(`${label}: one row a word, the first ${MAX_ROWS} at most, with wordcode check's code, fit, verdict, `
    + 'decoded text and bits', shown, expectedRows(words, model).slice(0, MAX_ROWS));
  same(`${label}: the summary and the histogram are wordcode stats's`, await pageSummary(page),
    expectedSummary(words, model));
}

// Typed words, one a line, with empty lines between them that are not
// words: exact ones, ones that fit after folding, ones that do not fit,
// UTF-8 beyond ASCII, a word folded onto an earlier one, collision groups
// of lines that differ in case, in punctuation or in their keys, and words
// with nothing to code.
const TYPED = ['apple', 'Zeus', 'Rosalind', '', 'C++', 'Apple.', ' pear', 'communication', 'selectors',
  'selector', '', 'user01', 'user02', 'apple', 'Fabergé', 'naïve', 'Zürich', '東京', '🍎', 'a b', '   ',
  'xylophonequartz', 'User01', 'john_doe', 'john.doe', '.', '--'];
const TYPED_WORDS = TYPED.filter((word) => word !== '');

// Many words from a fixed generator, pasted at once: letters, digits, the
// alphabet's punctuation and bytes outside it, of 1 to 14 characters.
function generatedWords(count) {
  const characters = 'abcdefghijklmnopqrstuvwxyz eeeaaiioo0123456789!#$&@-.éüßABCZ';
  let state = 12345;
  const next = () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state >>> 8;
  };
  const words = [];
  for (let i = 0; i < count; ++i) {
    let word = '';
    const length = 1 + (next() % 14);
    for (let k = 0; k < length; ++k) {
      word += characters[next() % characters.length];
    }
    words.push(word.trim() === '' ? 'x' : word);
  }
  return words;
}

// As a paste leaves it: the whole text in the area and one input event.
// (The DevTools protocol's insertText takes minutes for thousands of lines.)
async function pasteWords(page, text) {
  await page.$eval('#words', (area, pasted) => {
    area.focus();
    area.value = pasted;
    area.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
  }, text);
}

async function decodeBox(page, text) {
  await page.$eval('#decode-input', (input) => {
    input.value = '';
  });
  await page.type('#decode-input', text);
  return page.$eval('#decode-output', (output) => ({
    text: output.dataset.text ?? null,
    error: output.dataset.error ? output.textContent : null,
  }));
}

async function checkDecodeBox(page, label, model) {
  const codes = ['305C7C6B', '0x297cc832', '0', 'ffffffff', '006DA050', 'ABCBFC74', '3095A6C2'];
  for (let i = 0; i < 8; ++i) {
    codes.push(((Math.imul(i + 1, 2654435761) >>> 0).toString(16)).toUpperCase());
  }
  const expected = wordcode(['decode', ...modelArgs(model), ...codes]).stdout.split('\n').slice(0, -1);
  const shown = [];
  for (const code of codes) {
    shown.push((await decodeBox(page, code)).text);
  }
  same(`${label}: the decode box gives wordcode decode's text for ${codes.length} codes`, shown, expected);
  const refused = wordcode(['decode', 'apple'], { statuses: [2] }).stderr.trim()
    .replace(/^wordcode: argument 1: /, '');
  same(`${label}: the decode box refuses a text that is not a code as wordcode does`,
    (await decodeBox(page, 'apple')).error, refused);
  // Nor a code with a space around it, which wordcode refuses too.
  wordcode(['decode', ' 305C7C6B'], { statuses: [2] });
  same(`${label}: the decode box refuses a code with a space before it, as wordcode does`,
    (await decodeBox(page, ' 305C7C6B')).error !== null, true);
}

// What a model file's failure looks like to wordcode, named as the page names it.
function loaderMessage(file) {
  const result = wordcode(['model', path.basename(file)], { cwd: path.dirname(file), statuses: [2] });
  return result.stderr.trim().replace(/^wordcode: /, '');
}

async function pageState(page) {
  return page.evaluate(() => ({
    table: document.querySelector('#word-table tbody').innerHTML,
    summary: document.getElementById('results').innerText,
    model: document.getElementById('model-in-use').textContent,
    fingerprint: document.getElementById('model-fingerprint').textContent,
    address: location.href,
  }));
}

async function loadModel(page, file) {
  const input = await page.$('#model-file');
  await input.uploadFile(file);
}

async function checkModels(page, label, words) {
  const goodModel = path.resolve(options.model);
  const fingerprint = JSON.parse(wordcode(['model', '--json', goodModel]).stdout).fingerprint;
  const builtIn = JSON.parse(wordcode(['model', '--json']).stdout).fingerprint;
  same(`${label}: the built-in model's fingerprint is shown`,
    await page.$eval('#builtin-fingerprint', (e) => e.textContent), builtIn);

  await loadModel(page, goodModel);
  await page.waitForFunction((f) => document.getElementById('model-fingerprint').textContent === f
    && document.getElementById('results').dataset.state === 'done', { timeout: WAIT_MS }, fingerprint);
  check(`${label}: a model file shows its fingerprint, ${fingerprint}`, true);
  await coded(page, words.length);
  await checkList(page, `${label}, with ${path.basename(goodModel)}`, words, goodModel);
  same(`${label}: the address names a shipped model's file by the model's name`,
    await page.evaluate(() => location.hash), addressOf(addressName(goodModel), words));
  same(`${label}: the decode box decodes with the loaded model`, (await decodeBox(page, '3095A6C2')).text,
    wordcode(['decode', '--model', goodModel, '3095A6C2']).stdout.trim());

  const bad = [
    ['short.model', 'wordcode-model 1\n'],
    ['bytes.model', Buffer.from([0x77, 0x6f, 0xff, 0xfe, 0x0a])],
    ['weights.model', fs.readFileSync(goodModel, 'utf8').replace(/ s:(\d+)/, ' s:40000')],
  ];
  for (const [name, content] of bad) {
    const file = path.join(options.out, name);
    fs.writeFileSync(file, content);
    const before = await pageState(page);
    await loadModel(page, file);
    await page.waitForFunction((n) => {
      const box = document.getElementById('model-error');
      return !box.hidden && box.textContent.startsWith(n);
    }, { timeout: WAIT_MS }, name);
    same(`${label}: ${name} is refused with the loader's own message`,
      await page.$eval('#model-error', (e) => e.textContent), loaderMessage(file));
    same(`${label}: after ${name}, the model, the table, the summary and the address are as before`,
      await pageState(page), before);
  }

  await page.click('#builtin-model');
  await page.waitForFunction((f) => document.getElementById('model-fingerprint').textContent === f
    && document.getElementById('results').dataset.state === 'done'
    && document.getElementById('model-error').hidden, { timeout: WAIT_MS }, builtIn);
  await checkList(page, `${label}, back on the built-in model`, words, null);
}

async function checkAccessible(page, label) {
  const unlabelled = await page.$$eval('input, textarea, button, select', (controls) => controls
    .filter((c) => c.labels.length === 0 && !c.getAttribute('aria-label') && c.textContent.trim() === '')
    .map((c) => c.id || c.outerHTML));
  same(`${label}: every control has a label`, unlabelled, []);
  await page.evaluate(() => document.activeElement?.blur());
  const reached = [];
  for (let i = 0; i < 6; ++i) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => document.activeElement?.id ?? ''));
  }
  check(`${label}: the keyboard reaches the words, the decode box and the model file`,
    ['words', 'decode-input', 'model-file'].every((id) => reached.includes(id)), `reached ${reached}`);
}

// One visit of the page at a base address: typing, pasting, the fragment,
// decoding and model files.
async function scenario(browser, label, address, served) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console: ${message.text()}`);
    }
  });
  const pageAddress = address.split('#')[0];
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith('data:') && url.split('#')[0] !== pageAddress) {
      problems.push(`request: ${url}`);
    }
  });
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(address);
  await page.waitForSelector('body[data-ready=true]', { timeout: WAIT_MS });
  await coded(page, 0);

  await page.focus('#words');
  await page.keyboard.type(TYPED.join('\n') + '\n');
  await coded(page, TYPED_WORDS.length);
  await checkList(page, `${label}, typed`, TYPED_WORDS, null);
  const fragment = `#words=${encodeURIComponent(TYPED_WORDS.join('\n'))}`;  // as 1.0 wrote it
  same(`${label}: the address names the built-in model by its shipped name and holds the typed words`,
    await page.evaluate(() => location.hash), addressOf(builtInName(), TYPED_WORDS));
  const groups = expectedGroupCodes(TYPED_WORDS);
  const expectedShared = (await tableRows(page)).filter((row) => groups.includes(row.code)).map((row) => row.word);
  same(`${label}: the rows of codes that two words share are marked, in words too`,
    await page.$$eval('tr.shared', (rows) => rows.map((tr) => [tr.dataset.word,
      tr.querySelector('.shared-mark')?.textContent])),
    expectedShared.map((word) => [word, 'shares a code']));
  same(`${label}: the collision groups are listed as wordcode collisions finds them`,
    await page.$$eval('#group-list li[data-code]', (items) => items.map((li) => li.dataset.code)), groups);

  await checkGroupChoices(page, label, TYPED_WORDS);
  await checkDecodeBox(page, label, null);
  await checkModels(page, label, TYPED_WORDS);
  await checkAccessible(page, label);

  // A long list pasted at once: every word in the summary, the first rows drawn.
  const many = generatedWords(20000);
  await pasteWords(page, many.join('\n'));
  await coded(page, many.length);
  await checkList(page, `${label}, ${many.length} pasted words`, many, null);
  same(`${label}: the table says it shows the first ${MAX_ROWS} words only`,
    await page.$eval('#rows-note', (note) => !note.hidden && /first 500 of 20,000/.test(note.textContent)), true);
  same(`${label}: a list too long for the address leaves it with the model alone, and says so`,
    await page.evaluate(() => [location.hash, !document.getElementById('fragment-note').hidden]),
    [addressOf(builtInName(), []), true]);

  // Lines that wordcode skips (too long, holding a NUL) are shown as not
  // coded and left out of the figures, as wordcode leaves them out; a lone
  // surrogate, which has no UTF-8 form, is coded as U+FFFD and takes
  // nothing of the next line with it.
  const odd = ['apple', 'x'.repeat(5000), 'a\u0000b', 'Zeus', 'ab\uD800', 'cd'];
  const refused = new Set([1, 2]);
  await pasteWords(page, odd.join('\n'));
  await coded(page, odd.length - refused.size);
  const wellFormed = odd.map((word) => word.replace('\uD800', '\uFFFD'));
  const stats = JSON.parse(wordcode(['stats', '--json'], { input: wellFormed.join('\n') + '\n', statuses: [2] })
    .stdout);
  const codes = wordcode(['encode', ...wellFormed.filter((_, i) => !refused.has(i))]).stdout.trim().split('\n');
  same(`${label}: lines wordcode skips are rows marked not coded, outside the figures`,
    await page.evaluate(() => [[...document.querySelectorAll('#word-table tbody tr')]
      .map((tr) => [tr.dataset.word, tr.dataset.refused ?? null, tr.dataset.code ?? null]),
    document.getElementById('sum-words').dataset.value, !document.getElementById('skipped-note').hidden]),
    [wellFormed.map((word, i) => [word, refused.has(i) ? 'true' : null, refused.has(i) ? null : codes.shift()]),
      String(stats.words), true]);

  // The fragment alone fills the page, with no typing.
  const shared = await browser.newPage();
  shared.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  const started = Date.now();
  await shared.goto(pageAddress + fragment);
  await coded(shared, TYPED_WORDS.length);
  console.log(`# ${label}: the page with a #words= fragment of ${TYPED_WORDS.length} words was filled `
    + `${Date.now() - started} ms after it was asked for`);
  await checkList(shared, `${label}, opened with #words=`, TYPED_WORDS, null);
  same(`${label}: the text area holds the fragment's words`, await shared.$eval('#words', (a) => a.value),
    TYPED_WORDS.join('\n'));
  await shared.focus('#words');
  await shared.keyboard.press('End');
  await shared.evaluate(() => {
    const area = document.getElementById('words');
    area.setSelectionRange(area.value.length, area.value.length);
  });
  await shared.keyboard.type('\nbanana');
  await coded(shared, TYPED_WORDS.length + 1);
  // A slow browser may code the list before the last keys: wait for them.
  const typedAddress = addressOf(builtInName(), [...TYPED_WORDS, 'banana']);
  await shared.waitForFunction((hash) => location.hash === hash, { timeout: WAIT_MS }, typedAddress)
    .catch(() => {});
  same(`${label}: typing keeps the fragment up to date`, await shared.evaluate(() => location.hash),
    typedAddress);

  // At phone width nothing runs off the side of the page.
  await shared.setViewport({ width: 360, height: 740 });
  same(`${label}: at 360 pixels wide the page needs no sideways scrolling`,
    await shared.evaluate(() => document.documentElement.scrollWidth <= 360), true);
  if (served) {
    await shared.screenshot({ path: path.join(options.out, 'playground-phone.png'), fullPage: true });
  }
  await shared.close();

  // A fragment that is not percent-encoding, or not of the page's form, is
  // not read: the page says so and keeps the address as it was given.
  const broken = await browser.newPage();
  broken.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  for (const unreadable of ['#words=%E0%A4%A', '#model=%E0%A4%A&words=apple', '#model=19094809&list=apple']) {
    await broken.goto('about:blank');
    await broken.goto(pageAddress + unreadable);
    await coded(broken, 0);
    same(`${label}: an unreadable ${unreadable} is said so and left in the address`,
      await broken.evaluate(() => [location.hash, !document.getElementById('fragment-note').hidden]),
      [unreadable, true]);
  }
  await broken.close();

  await checkLinksNameTheModel(browser, label, pageAddress, problems);

  same(`${label}: no page errors, and nothing fetched but the page itself`, problems, []);
  await page.close();
}

// What the page shows of the model and the list after a link opened it.
async function linkState(page) {
  return page.evaluate(() => ({
    state: document.getElementById('results').dataset.state,
    rows: document.querySelectorAll('#word-table tbody tr').length,
    words: document.getElementById('sum-words').dataset.value,
    status: document.getElementById('status').textContent,
    model: document.getElementById('model-in-use').textContent,
    fingerprint: document.getElementById('model-fingerprint').textContent,
    address: location.hash,
  }));
}

// Links name the model: a shipped model by its name or fingerprint (either
// case) codes with it; a model the page does not have shows no codes and
// says which model to load, until that model's file is loaded.
async function checkLinksNameTheModel(browser, label, pageAddress, problems) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  const words = ['apple', 'Zeus', 'Rosalind', 'communication'];
  for (const shipped of shippedModels()) {
    const fingerprint = fingerprintOf(shipped.file);
    for (const named of [shipped.name, fingerprint.toLowerCase()]) {
      await page.goto('about:blank');
      await page.goto(pageAddress + addressOf(named, words));
      await coded(page, words.length);
      await checkList(page, `${label}, opened with #model=${named}`, words, shipped.file);
      const state = await linkState(page);
      same(`${label}: #model=${named} codes with ${shipped.name}, and the address names it so`,
        [state.fingerprint, state.model, state.address],
        [fingerprint, shipped.name === builtInName() ? 'built-in' : shipped.name, addressOf(shipped.name, words)]);
    }
  }

  // A model of this test's own training, which the page lacks.
  const trained = path.join(options.out, 'links.model');
  fs.writeFileSync(trained, wordcode(['train', '--held-out', '0', '-'],
    { input: ['pear', 'plum', 'peach', 'apricot', 'banana', 'cherry'].join('\n') + '\n' }).stdout);
  const fingerprint = fingerprintOf(trained);
  const link = addressOf(fingerprint, words);
  await page.goto('about:blank');
  await page.goto(pageAddress + link);
  await page.waitForFunction(() => document.getElementById('results').dataset.state === 'model-missing',
    { timeout: WAIT_MS });
  same(`${label}: a link naming a model the page lacks shows no codes, says which model to load, and keeps `
    + 'the address', await linkState(page), {
    state: 'model-missing', rows: 0, words: '0', model: 'none', fingerprint: '', address: link,
    status: `The address names the model of fingerprint ${fingerprint}, which this page does not have: `
      + 'load its model file to see the codes.',
  });
  same(`${label}: while the model is missing, the words stay in the text area and the decode box decodes nothing`,
    [await page.$eval('#words', (a) => a.value), await decodeBox(page, '3095A6C2')],
    [words.join('\n'), { text: null, error: null }]);
  await page.$eval('#decode-input', (input) => {
    input.value = '';
  });
  await page.focus('#words');
  await page.evaluate(() => {
    const area = document.getElementById('words');
    area.setSelectionRange(area.value.length, area.value.length);
  });
  await page.keyboard.type('\nbanana');
  await page.waitForFunction((hash) => location.hash === hash, { timeout: WAIT_MS },
    addressOf(fingerprint, [...words, 'banana']));
  check(`${label}: typing while the model is missing keeps the named model in the address`, true);
  await loadModel(page, trained);
  await coded(page, words.length + 1);
  await checkList(page, `${label}, the missing model loaded`, [...words, 'banana'], trained);
  same(`${label}: once its file is loaded, the model is in use and the address names it by its fingerprint`,
    await linkState(page).then((state) => [state.fingerprint, state.model, state.address]),
    [fingerprint, 'links.model', addressOf(fingerprint, [...words, 'banana'])]);

  // A name that is no model's, with a control character: shown escaped.
  const nameless = `${pageAddress}#model=no%0Asuch&words=apple`;
  await page.goto('about:blank');
  await page.goto(nameless);
  await page.waitForFunction(() => document.getElementById('results').dataset.state === 'model-missing',
    { timeout: WAIT_MS });
  same(`${label}: a link naming no model the page has says so, its control characters escaped`,
    await page.$eval('#status', (e) => e.textContent),
    'The address names the model "no\\x0Asuch", which this page does not have: load its model file to see '
      + 'the codes.');
  await page.click('#builtin-model');
  await coded(page, 1);
  same(`${label}: the built-in model can be chosen instead, and the address then names it`,
    await linkState(page).then((state) => [state.model, state.address]),
    ['built-in', addressOf(builtInName(), ['apple'])]);
  await page.close();
}

// A static file server for the page's folder, as any would serve it.
function serve(folder, requests) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    requests.push(name);
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const type = file.endsWith('.html') ? 'text/html; charset=utf-8' : 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function main() {
  fs.mkdirSync(options.out, { recursive: true });
  const page = path.resolve(options.page);
  const { browser, close } = await launchChromium(puppeteer);
  const requests = [];
  const server = await serve(path.dirname(page), requests);
  try {
    await scenario(browser, 'from disk', pathToFileURL(page).href, false);
    const base = `http://127.0.0.1:${server.address().port}/${path.basename(page)}`;
    await scenario(browser, 'from a server', base, true);
    same('the server was asked for the page and nothing else',
      [...new Set(requests)], [`/${path.basename(page)}`]);

    // The picture for the README: a short list on a desktop-wide page.
    const shot = await browser.newPage();
    await shot.setViewport({ width: 900, height: 600 });
    const words = ['apple', 'Zeus', 'Rosalind', 'C++', 'Fabergé', 'communication', 'selector', 'selectors'];
    await shot.goto(`${base}#words=${encodeURIComponent(words.join('\n'))}`);
    await coded(shot, words.length);
    await shot.type('#decode-input', '297CC832');
    const screenshot = path.join(options.out, 'playground.png');
    await shot.screenshot({ path: screenshot, fullPage: true });
    check(`a screenshot is saved: ${screenshot}`, fs.statSync(screenshot).size > 0);
  } finally {
    await close();
    server.close();
  }
}

try {
  await main();
} catch (error) {
  ++failed;
  console.log(`not ok - the test stopped: ${error.stack ?? error}`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
