// The playground's coder codes and decodes every line of the golden tables
// as they say: in the page, in headless Chromium, through the page's own
// WebAssembly binding (a Playground of createPlaygroundModule, called as the
// page calls it), with the built-in model and with each model file of
// models/ loaded as the page loads one. A word goes in as its bytes
// (addWords takes a Uint8Array as it takes a string), so that none is
// skipped, and also as a string where it is valid UTF-8; a text that is
// not valid UTF-8 cannot be compared as a string and is skipped, counted.
// Prints one line a check and exits non-zero on any failure.
//   node golden_test.mjs --page build/web/index.html --node-modules DIR --models models \
//     --golden tests/golden
// The tables are read from WORDCODE_GOLDEN_DIR when it is set, else from --golden.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

import { launchChromium } from './chromium.mjs';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    'node-modules': { type: 'string' },
    models: { type: 'string' },
    golden: { type: 'string' },
  },
});
for (const name of ['page', 'node-modules', 'models', 'golden']) {
  if (!options[name]) {
    console.error(`golden_test: --${name} is missing`);
    process.exit(2);
  }
}
const require = createRequire(path.join(path.resolve(options['node-modules']), 'package.json'));
const puppeteer = require('puppeteer-core');

const BUILT_IN = 'american-english-0.3';  // the built-in table's model file
const LISTED_MISMATCHES = 25;
const WAIT_MS = 20000;  // for the page to start; not a speed goal
const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

let failed = 0;

function report(name, problems) {
  if (problems.length === 0) {
    console.log(`ok - ${name}`);
    return;
  }
  ++failed;
  console.log(`not ok - ${name}`);
  for (const problem of problems) {
    console.log(`    ${problem}`);
  }
}

// --pairs' three escapes undone: \t, \\ and \xHH, back to the bytes.
function unescape(field, place) {
  const bytes = [];
  for (let i = 0; i < field.length; ++i) {
    if (field[i] !== 0x5c) {
      bytes.push(field[i]);
      continue;
    }
    const next = String.fromCharCode(field[i + 1] ?? 0);
    const hex = field.subarray(i + 2, i + 4).toString('latin1');
    if (next === 't' || next === '\\') {
      bytes.push(next === 't' ? 0x09 : 0x5c);
      i += 1;
    } else if (next === 'x' && /^[0-9A-F]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 3;
    } else {
      throw new Error(`${place}: a backslash that starts none of the escapes \\t, \\\\, \\xHH`);
    }
  }
  return Buffer.from(bytes);
}

// The data lines of a table, [place, first field, second field]; a line
// without a tab is a comment.
function dataLines(directory, file) {
  const found = [];
  const lines = fs.readFileSync(path.join(directory, file)).toString('latin1').split('\n');
  lines.forEach((line, index) => {
    if (!line.includes('\t')) {
      return;
    }
    const place = `${file}:${index + 1}`;
    const fields = line.split('\t');
    if (fields.length !== 2) {
      throw new Error(`${place}: a data line has exactly one tab`);
    }
    found.push([place, ...fields.map((field) => Buffer.from(field, 'latin1'))]);
  });
  if (found.length === 0) {
    throw new Error(`${path.join(directory, file)}: no data lines`);
  }
  return found;
}

function codeOf(field, place) {
  const text = field.toString('latin1');
  if (!/^[0-9A-F]{8}$/.test(text)) {
    throw new Error(`${place}: ${JSON.stringify(text)} is not 8 upper-case hexadecimal digits`);
  }
  return text;
}

function textOf(bytes) {
  try {
    return strictUtf8.decode(bytes);
  } catch {
    return null;
  }
}

// A word or text for a message: its string, or where it is not UTF-8 its
// bytes as --pairs escapes them.
function shown(bytes) {
  const text = textOf(bytes);
  if (text !== null) {
    return JSON.stringify(text);
  }
  const hex = (byte) => `\\x${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  const printable = (byte) => byte >= 0x20 && byte < 0x7f && byte !== 0x5c;
  return `"${[...bytes].map((byte) => (printable(byte) ? String.fromCharCode(byte) : hex(byte))).join('')}"`;
}

// A model's tables, as the page takes them: words as byte arrays and, where
// they are UTF-8, strings; codes as numbers.
function tablesOf(directory, name) {
  const coded = dataLines(directory, `${name}.codes`).map(([place, word, code]) => {
    const bytes = unescape(word, place);
    return { place, bytes: [...bytes], text: textOf(bytes), shown: shown(bytes), code: codeOf(code, place) };
  });
  const decoded = dataLines(directory, `${name}.texts`).map(([place, code, text]) => {
    const bytes = unescape(text, place);
    return { place, code: codeOf(code, place), text: textOf(bytes), shown: shown(bytes) };
  });
  return { coded, decoded };
}

// In the page: each model's codes and texts, by the page's own binding.
async function inThePage(models) {
  const module = await createPlaygroundModule();
  const playground = new module.Playground();
  // The words one a line, as bytes.
  const joined = (words) => {
    const bytes = new Uint8Array(words.reduce((sum, word) => sum + word.length + 1, 0));
    let at = 0;
    for (const word of words) {
      bytes.set(word, at);
      bytes[at + word.length] = 10;
      at += word.length + 1;
    }
    return bytes.subarray(0, Math.max(0, at - 1));
  };
  const codesOf = (rows) => rows.map((row) => (row.refused ? `not coded: ${row.refused}` : row.code));
  const results = [];
  try {
    for (const model of models) {
      if (model.file === null) {
        playground.useBuiltIn();
      } else {
        const message = playground.loadModel(new Uint8Array(model.file), model.source);
        if (message !== '') {
          results.push({ message });
          continue;
        }
      }
      const result = { builtIn: playground.builtInFingerprint(), fingerprint: playground.fingerprint() };
      playground.startList('lines');
      result.fromBytes = codesOf(playground.addWords(joined(model.words), model.words.length));
      playground.startList('lines');
      result.fromStrings = codesOf(playground.addWords(model.strings.join('\n'), model.strings.length));
      result.texts = model.codes.map((code) => playground.decode(code));
      results.push(result);
    }
  } finally {
    playground.delete();
  }
  return results;
}

// The lines whose result is not the table's: how many, then each, up to a bound.
function mismatches(lines, actual, expectedOf, describe) {
  if (actual.length !== lines.length) {
    return [`${actual.length} results for ${lines.length} lines`];
  }
  const wrong = lines.flatMap((line, i) => (actual[i] === expectedOf(line) ? [] : [describe(line, actual[i])]));
  if (wrong.length === 0) {
    return [];
  }
  return [`${wrong.length} of ${lines.length} differ from the golden table`, ...wrong.slice(0, LISTED_MISMATCHES),
    ...(wrong.length > LISTED_MISMATCHES ? [`and ${wrong.length - LISTED_MISMATCHES} more`] : [])];
}

function checkCodes(label, way, lines, actual) {
  report(`${label}, ${way}: ${lines.length} words`, mismatches(lines, actual, (line) => line.code,
    (line, got) => `${line.place}: ${line.shown}: expected ${line.code}, got ${got}`));
}

function checkTexts(label, lines, actual) {
  report(`${label}, decode: ${lines.length} codes`, mismatches(lines, actual, (line) => line.text,
    (line, got) => `${line.place}: ${line.code}: expected ${line.shown}, got ${JSON.stringify(got)}`));
}

async function main() {
  const golden = process.env.WORDCODE_GOLDEN_DIR ?? options.golden;
  const files = fs.readdirSync(options.models).filter((file) => file.endsWith('.model')).sort();
  const names = files.map((file) => file.slice(0, -'.model'.length));
  const tabled = fs.readdirSync(golden).filter((file) => file.endsWith('.codes'))
    .map((file) => file.slice(0, -'.codes'.length)).sort();
  report(`every model file of models/ has golden tables in ${golden}`,
    JSON.stringify(tabled) === JSON.stringify(names) ? []
      : [`model files ${names.join(', ')}; tables ${tabled.join(', ')}`]);
  if (!names.includes(BUILT_IN)) {
    throw new Error(`no ${BUILT_IN}.model in ${options.models}`);
  }

  // The built-in model first, then each file as the page loads one.
  const cases = [{ name: BUILT_IN, label: `${BUILT_IN} (the built-in model)`, file: null },
    ...files.map((file, i) => ({ name: names[i], label: `${names[i]} (${file} loaded)`, file }))];
  const tables = Object.fromEntries(names.map((name) => [name, tablesOf(golden, name)]));
  const models = cases.map(({ name, file }) => ({
    file: file === null ? null : [...fs.readFileSync(path.join(options.models, file))],
    source: file,
    words: tables[name].coded.map((line) => line.bytes),
    strings: tables[name].coded.filter((line) => line.text !== null).map((line) => line.text),
    codes: tables[name].decoded.map((line) => parseInt(line.code, 16)),
  }));

  const { browser, close } = await launchChromium(puppeteer);
  let results;
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
    await page.goto(pathToFileURL(path.resolve(options.page)).href);
    await page.waitForSelector('body[data-ready=true]', { timeout: WAIT_MS });
    results = await page.evaluate(inThePage, models);
    report('no page errors', errors);
  } finally {
    await close();
  }

  cases.forEach(({ name, label }, i) => {
    const result = results[i];
    if (result.message !== undefined) {
      report(`${label}: the page loads it`, [result.message]);
      return;
    }
    console.log(`# ${label}: fingerprint ${result.fingerprint}`);
    const { coded, decoded } = tables[name];
    checkCodes(label, 'addWords(bytes)', coded, result.fromBytes);
    const utf8 = coded.filter((line) => line.text !== null);
    checkCodes(label, `addWords(string), ${coded.length - utf8.length} words not valid UTF-8 skipped`, utf8,
      result.fromStrings);
    const comparable = decoded.flatMap((line, k) => (line.text === null ? [] : [[line, result.texts[k]]]));
    const skipped = decoded.length - comparable.length;
    checkTexts(skipped === 0 ? label : `${label}, ${skipped} texts not valid UTF-8 skipped`,
      comparable.map(([line]) => line), comparable.map(([, text]) => text));
  });
  const builtInFile = results[cases.findIndex(({ name, file }) => name === BUILT_IN && file !== null)];
  report(`the built-in model is ${BUILT_IN}`, results[0].builtIn === builtInFile.fingerprint ? []
    : [`built-in ${results[0].builtIn}, ${BUILT_IN}.model ${builtInFile.fingerprint}`]);
}

try {
  await main();
} catch (error) {
  ++failed;
  console.log(`not ok - the test stopped: ${error.stack ?? error}`);
}
console.log(failed === 0 ? 'all passed' : `${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
