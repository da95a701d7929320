// What the page's tests in headless Chromium share: the page served from its build folder,
// the browser, the page's state as window.lumarcState() gives it, and its screen against a
// native snapshot.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');
const native = require('./native');

const root = path.resolve(__dirname, '../..');
const pageDir = path.resolve(process.env.LUMARC_PAGE_DIR || path.join(root, 'build/web/web'));

const contentTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not here
    }
  }
  throw new Error(`${name} is not on PATH`);
}

// Serves the page's folder on a free local port and starts the browser: `pageBase` is the
// page's address; close() ends both.
async function startPageAndBrowser() {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = path.join(pageDir, name === '/' ? 'index.html' : path.normalize(decodeURIComponent(name)));
    if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const browser = await chromium.launch({ executablePath: findOnPath('chromium'), args: ['--no-sandbox'] });
  return {
    pageBase: `http://127.0.0.1:${server.address().port}/index.html`,
    browser,
    close: async () => {
      await browser.close();
      server.close();
    },
  };
}

// The native headless run of the same words: its snapshots and its standard output.
function nativeRun(program, options, words) {
  const run = native.nativeRun(program, ['--headless', ...options, '--', ...words], { snapshots: true });
  assert.equal(run.status, 0, `native ${program} failed: ${run.stderrLines.join('\n')}`);
  return run;
}

// The page's state, with its screen (as base64) when `withScreen` says so for the state:
// 'always', or a number of key waits known already, for the screen of a later wait.
function readState(page, withScreen) {
  return page.evaluate(rule => {
    const state = window.lumarcState && window.lumarcState();
    if (!state) return null;
    const wanted = rule === 'always' || (typeof rule === 'number' && state.waiting && state.keyWaits > rule);
    const base64 = bytes => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
    return Object.assign({}, state, {
      pixels: wanted ? base64(state.pixels) : null,
      palette: wanted ? base64(state.palette) : null,
    });
  }, withScreen === undefined ? null : withScreen);
}

// The state with the screen of a key wait later than the `known`th.
const readWaitScreen = (page, known) => readState(page, known);
// The state with the screen as it is now.
const readScreen = page => readState(page, 'always');

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The state, with its screen, once the program waits at a key wait later than the
// `known`th.
async function nextWaitScreen(page, known, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const state = await readWaitScreen(page, known);
    if (state && state.pixels) return state;
    assert.ok(Date.now() < deadline, `${what}: no key wait after wait ${known} in ${timeoutMs} ms`);
    await sleep(20);
  }
}

// The page's screen, as readState gives it, against a native snapshot.
function assertSameScreen(state, pngPath, what) {
  native.assertSameScreen({ width: state.width, height: state.height, pixels: Buffer.from(state.pixels, 'base64'),
                            palette: Buffer.from(state.palette, 'base64') }, pngPath, what);
}

module.exports = {
  pageDir, startPageAndBrowser, nativeRun, readState, readWaitScreen, readScreen, nextWaitScreen, sleep,
  assertSameScreen,
};
