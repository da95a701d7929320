// The web page in headless Chromium, against the native headless host: the same run gives
// the same frames at every key wait, on the page served here and from the single file.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { readPng } = require('./png_reader');
const native = require('./native');

const root = path.resolve(__dirname, '../..');
const pageDir = path.resolve(process.env.LUMARC_PAGE_DIR || path.join(root, 'build/web/web'));

const contentTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

let server;
let pageBase;
let browser;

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

before(async () => {
  server = http.createServer((request, response) => {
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
  pageBase = `http://127.0.0.1:${server.address().port}/index.html`;
  browser = await chromium.launch({ executablePath: findOnPath('chromium'), args: ['--no-sandbox'] });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// The native headless run of the same words: its snapshots and its standard output.
function nativeRun(program, options, words) {
  const run = native.nativeRun(program, ['--headless', ...options, '--', ...words], { snapshots: true });
  assert.equal(run.status, 0, `native ${program} failed: ${run.stderrLines.join('\n')}`);
  return run;
}

async function openPage(url) {
  const page = await browser.newPage({ viewport: { width: 1024, height: 800 } });
  const log = [];
  const errors = [];
  page.on('console', message => {
    if (message.type() === 'log') log.push(message.text());
  });
  page.on('pageerror', error => errors.push(error.message));
  await page.goto(url);
  return { page, log, errors };
}

// The page's state, with its screen (as base64) when `withScreen` says so for the state.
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

const dac6To8 = native.dac6To8;

// The page's screen, as readState gives it, against a native snapshot.
function assertSameScreen(state, pngPath, what) {
  native.assertSameScreen({ width: state.width, height: state.height, pixels: Buffer.from(state.pixels, 'base64'),
                            palette: Buffer.from(state.palette, 'base64') }, pngPath, what);
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Watches a run to its end: the screen at each key wait, and the canvas uploads seen while
// the program waited (from 300 ms into the wait, well after the last drawing was shown).
async function watchToTheEnd(page, timeoutMs) {
  const waits = [];
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const state = await readWaitScreen(page, waits.length);
    assert.ok(Date.now() < deadline, `the run did not end in ${timeoutMs} ms (at ${JSON.stringify(state && state.keyWaits)} waits)`);
    if (state && state.pixels) waits.push({ state, uploads: new Set() });
    if (state && state.waiting && state.keyWaits === waits.length && state.timeNs - state.waitBeganNs >= 300e6)
      waits[waits.length - 1].uploads.add(state.uploads);
    if (state && state.ended) return { waits, last: state };
    await sleep(20);
  }
}

function assertShowMatches(watched, nativeShow, what) {
  const nativeWaits = nativeShow.waitSnapshots;
  assert.equal(watched.waits.length, nativeWaits.length, `${what}: key waits`);
  watched.waits.forEach((wait, i) => {
    assert.equal(wait.state.keyWaits, i + 1);
    assertSameScreen(wait.state, nativeShow.snapshot(nativeWaits[i]), `${what}, ${nativeWaits[i]}`);
    assert.ok(wait.uploads.size <= 1, `${what}: the canvas was drawn while waiting at ${nativeWaits[i]}`);
  });
}

for (const [what, args] of [['demo', []], ['demo /b', ['/b']]]) {
  test(`${what} plays the show with a key at every wait, each wait as the native host's`, { timeout: 180000 },
       async t => {
    const nativeShow = nativeRun('demo', ['--keys', 'auto', '--speed', 'max'], args);
    const query = new URLSearchParams({ program: 'demo', keys: 'auto', speed: 'max' });
    if (args.length) query.set('args', args.join(' '));
    const { page, log, errors } = await openPage(`${pageBase}?${query}`);
    try {
      const watched = await watchToTheEnd(page, 150000);
      assert.deepEqual(errors, []);
      assert.equal(watched.last.exitStatus, 0);
      assertShowMatches(watched, nativeShow, what);
      // The closing notice, on the console as on the native standard output, and on the
      // text screen where the native host saves one.
      assert.deepEqual(log, nativeShow.stdoutLines);
      if (fs.existsSync(nativeShow.snapshot('end.png'))) {
        assertSameScreen(await readScreen(page), nativeShow.snapshot('end.png'), `${what}, end.png`);
      }
      const status = await page.textContent('#status');
      assert.match(status, /demo ended with exit status 0/);
      t.diagnostic(`first frame ${watched.last.firstFrameMs.toFixed(0)} ms after the page began`);
      assert.ok(watched.last.firstFrameMs < 1000, `first frame after ${watched.last.firstFrameMs} ms`);
    } finally {
      await page.close();
    }
  });
}

// palview steps a colour at each key (an extended key among them) and ends on Esc.
const paletteSteps = [['Space', 'Space'], ['ArrowRight', 'Right'], ['KeyA', 'a'], ['Escape', 'Esc']];

// The pointer over the letterboxed picture reaches the machine in the picture's pixels, at
// its next retrace.
async function checkPointer(page) {
  const box = await page.locator('#canvas').boundingBox();
  const reaches = async (mouse) => {
    await page.waitForFunction(wanted => {
      const state = window.lumarcState();
      return JSON.stringify(state.mouse) === JSON.stringify(wanted);
    }, mouse, { timeout: 5000 }).catch(() => {});
    assert.deepEqual((await readState(page)).mouse, mouse);
  };
  // The middle of picture pixel (240, 50), then of the last one.
  await page.mouse.move(box.x + box.width * 240.5 / 320, box.y + box.height * 50.5 / 200);
  await page.mouse.down({ button: 'right' });
  await reaches({ x: 240, y: 50, buttons: 2 });
  await page.mouse.up({ button: 'right' });
  await page.mouse.move(box.x + box.width * 319.5 / 320, box.y + box.height * 199.5 / 200);
  await reaches({ x: 319, y: 199, buttons: 0 });
}

// The screenshot button saves the picture shown, `state`'s screen, in its colours.
async function checkScreenshot(page, state) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
  assert.equal(download.suggestedFilename(), 'palview-0001.png');
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lumarc-shot-')), 'shot.png');
  await download.saveAs(file);
  const png = readPng(file);
  assert.equal(`${png.width}x${png.height} ${png.bytesPerPixel}`, '320x200 4');
  const indices = Buffer.from(state.pixels, 'base64');
  const palette = Buffer.from(state.palette, 'base64');
  let differing = 0;
  for (let i = 0; i < indices.length; i++) {
    const colour = palette.subarray(indices[i] * 3, indices[i] * 3 + 3);
    const shot = png.pixels.subarray(i * 4, i * 4 + 4);
    if (shot[0] !== dac6To8(colour[0]) || shot[1] !== dac6To8(colour[1]) || shot[2] !== dac6To8(colour[2]) ||
        shot[3] !== 255)
      differing++;
  }
  assert.equal(differing, 0, `${differing} pixels of the screenshot differ from the screen`);
}

async function stepPalview(url) {
  const nativeSteps = nativeRun('palview', ['--speed', 'max', '--keys', paletteSteps.map(step => step[1]).join(',')], []);
  const { page, errors } = await openPage(url);
  try {
    for (let wait = 1; wait <= paletteSteps.length; wait++) {
      let state = null;
      const deadline = Date.now() + 20000;
      while (!(state && state.pixels)) {
        assert.ok(Date.now() < deadline, `palview never waited for key ${wait}`);
        await sleep(20);
        state = await readWaitScreen(page, wait - 1);
      }
      assert.equal(state.keyWaits, wait);
      assertSameScreen(state, nativeSteps.snapshot(`wait-0${wait}.png`), `palview, wait ${wait}`);
      assert.equal(await page.evaluate(() => document.getElementById('canvas').style.cursor), 'none');
      if (wait === 2) await checkScreenshot(page, state);
      await page.keyboard.press(paletteSteps[wait - 1][0]);
      if (wait === 1) await checkPointer(page);
    }
    await page.waitForFunction(() => window.lumarcState().ended, null, { timeout: 10000 });
    const state = await readState(page);
    assert.equal(state.exitStatus, 0);
    assert.equal(state.keyWaits, paletteSteps.length);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
}

test('palview steps with the keys and ends on Esc', { timeout: 60000 }, async () => {
  await stepPalview(`${pageBase}?program=palview&speed=max`);
});

test('the single-file page opens from file:// and runs palview', { timeout: 60000 }, async () => {
  const single = path.join(pageDir, 'lumarc.html');
  await stepPalview(`file://${single}?program=palview&speed=max`);
});

test('a word that the command line rejects ends the run with the usage status', { timeout: 30000 }, async () => {
  const { page } = await openPage(`${pageBase}?program=demo&speed=fast`);
  try {
    await page.waitForFunction(() => window.lumarcState() && window.lumarcState().ended, null, { timeout: 10000 });
    const state = await readState(page);
    assert.equal(state.exitStatus, 2);
    assert.deepEqual(state.messages, ["demo: --speed: expected 286, 386, 486 or max, not 'fast'"]);
  } finally {
    await page.close();
  }
});

// The address as the page passes it on: the run's words under the command line's rules,
// and the controls showing what runs. tests/web/node.test.js holds the rules beside the
// command line; here they go through the page.
const addresses = [
  // Virtual time has no keyboard: the wait after the script's last key ends the run at once.
  { query: 'program=demo&headless&keys=Esc', status: 3,
    messages: ['demo: the program waits for a key, but the key script has no more ' +
               '(add keys with --keys, or use --keys auto)'] },
  { query: 'program=demo&version', status: 0, messages: [`demo (Lumarc) ${native.projectVersion}`] },
  { query: 'program=demo&help', status: 0, first: 'Usage: demo [HOST OPTION]... [--] [/b]' },
  // A NUL is an error: cut there, the address would be `keys=`, and the run would play.
  { query: 'program=demo&headless&keys=%00&speed=fast', status: 2,
    messages: ["demo: the address holds a NUL byte (%00) in '%00'"] },
  // An empty script, as --keys= is; headless, the run plays through.
  { query: 'program=demo&headless&speed=max&keys=', status: 0,
    messages: ['demo: no key script given; pressing a key at every wait (--keys auto)'] },
  // The last of a repeated parameter wins, and the speed control shows it.
  { query: 'program=demo&headless&speed=max&speed=286&keys=Esc', status: 3, speed: '286' },
];

test("the page's address holds the command line's words", { timeout: 60000 }, async () => {
  for (const address of addresses) {
    const { page, errors } = await openPage(`${pageBase}?${address.query}`);
    try {
      await page.waitForFunction(() => window.lumarcState() && window.lumarcState().ended, null, { timeout: 5000 });
      const state = await readState(page);
      assert.equal(state.exitStatus, address.status, `?${address.query}: ${JSON.stringify(state.messages)}`);
      if (address.messages) assert.deepEqual(state.messages, address.messages, `?${address.query}`);
      if (address.first) assert.equal(state.messages[0], address.first, `?${address.query}`);
      if (address.speed) assert.equal(await page.inputValue('#speed'), address.speed, `?${address.query}`);
      assert.match(await page.textContent('#status'), new RegExp(`demo ended with exit status ${address.status}`));
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  }
});

// A key held down through the page's input path reaches port 60h as the PC's keyboard sends
// it: its make code while held, its break code once let go.
test('a key held on the page reaches port 60h as make code, then break code', { timeout: 30000 }, async () => {
  const { page } = await openPage(`${pageBase}?program=palview&speed=max`);
  try {
    await page.waitForFunction(() => window.lumarcState() && window.lumarcState().waiting, null, { timeout: 20000 });
    const lastScanCode = () => window.lumarcState().lastScanCode;
    assert.equal(await page.evaluate(lastScanCode), 0);
    await page.keyboard.down('KeyA');
    await page.waitForFunction(code => window.lumarcState().lastScanCode === code, 0x1e, { timeout: 5000 });
    await sleep(200);
    assert.equal(await page.evaluate(lastScanCode), 0x1e, 'the break code came while the key was held');
    await page.keyboard.up('KeyA');
    await page.waitForFunction(code => window.lumarcState().lastScanCode === code, 0x9e, { timeout: 5000 });
  } finally {
    await page.close();
  }
});

test("pause holds the machine's clock until resumed", { timeout: 30000 }, async () => {
  const { page } = await openPage(`${pageBase}?program=demo&speed=max`);
  try {
    await page.waitForFunction(() => window.lumarcState() && window.lumarcState().timeNs > 200e6);
    await page.click('#pause');
    await sleep(100);
    const paused = await readState(page);
    await sleep(400);
    const still = await readState(page);
    assert.ok(paused.paused);
    assert.equal(still.timeNs, paused.timeNs);
    assert.equal(await page.textContent('#pause'), 'Resume');
    await page.click('#pause');
    await page.waitForFunction(at => window.lumarcState().timeNs > at + 200e6, paused.timeNs);
    assert.equal((await readState(page)).paused, false);
  } finally {
    await page.close();
  }
});

test('an ended run draws nothing more, and Start again runs the program anew', { timeout: 60000 },
     async () => {
  const { page } = await openPage(`${pageBase}?program=palview&speed=max`);
  try {
    const waitingAtFirst = () => window.lumarcState() && window.lumarcState().waiting && window.lumarcState().keyWaits === 1;
    await page.waitForFunction(waitingAtFirst, null, { timeout: 20000 });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.lumarcState().ended, null, { timeout: 10000 });
    const uploads = (await readState(page)).uploads;
    await sleep(300);
    assert.equal((await readState(page)).uploads, uploads, 'the ended run drew again');
    assert.match(await page.textContent('#status'), /palview ended with exit status 0/);
    await page.click('#restart');
    await page.waitForFunction(waitingAtFirst, null, { timeout: 20000 });
    assert.equal((await readState(page)).ended, false);
  } finally {
    await page.close();
  }
});

test('Ctrl+Break ends the program with 255', { timeout: 60000 }, async () => {
  const { page, log } = await openPage(`${pageBase}?program=demo&speed=max`);
  try {
    await page.waitForFunction(() => window.lumarcState() && window.lumarcState().waiting, null, { timeout: 30000 });
    await page.keyboard.press('Control+Pause');
    await page.waitForFunction(() => window.lumarcState().ended, null, { timeout: 10000 });
    assert.equal((await readState(page)).exitStatus, 255);
    assert.deepEqual(log, ['^C']);
  } finally {
    await page.close();
  }
});

// The samples of a WAV file that the native host wrote (16-bit mono, after a 44-byte header).
function readWavSamples(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
  const samples = [];
  for (let at = 44; at + 1 < bytes.length; at += 2) samples.push(bytes.readInt16LE(at));
  return samples;
}

// The page's sound is the run's: it takes the very samples that a native --record-audio run
// of the same script writes, in real time as it plays them once a click has let the
// browser's audio start; muted, it takes silence.
test("the page plays the run's sound, and muted, silence", { timeout: 120000 }, async t => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumarc-tune-'));
  const wav = path.join(dir, 'tune.wav');
  const tune = spawnSync(path.join(native.nativeBuild, 'examples', 'tune'),
                         ['--headless', '--keys', 'auto', '--record-audio', wav], { encoding: 'utf8' });
  assert.equal(tune.status, 0, `native tune failed: ${tune.stderr}`);
  const recorded = readWavSamples(wav);
  for (const muted of [false, true]) {
    const { page, errors } = await openPage(`${pageBase}?program=tune&keys=auto${muted ? '&mute' : ''}`);
    try {
      await page.mouse.click(10, 10);  // the gesture that lets the page's audio start
      await page.waitForFunction(() => window.lumarcState() && window.lumarcState().ended, null, { timeout: 60000 });
      const state = await readState(page);
      assert.equal(state.exitStatus, 0);
      assert.deepEqual(errors, []);
      assert.equal(state.sound.taken, recorded.length, 'every sample of the run');
      const latest = recorded.slice(recorded.length - state.sound.recent.length);
      if (muted) {
        assert.ok(state.sound.recent.every(sample => sample === 0), 'muted: silence');
        assert.equal(await page.textContent('#mute'), 'Unmute');
      } else {
        assert.deepEqual(state.sound.recent, latest);
        assert.ok(latest.some(sample => sample !== 0));
      }
      t.diagnostic(`${muted ? 'muted' : 'heard'}: audio ${state.sound.audio}, ${state.sound.played} samples played`);
      if (state.sound.audio === 'running' && !muted) assert.ok(state.sound.played > 0);
    } finally {
      await page.close();
    }
  }
});

test('the module holding both programs is under 300 KB', t => {
  const size = fs.statSync(path.join(pageDir, 'programs.wasm')).size;
  t.diagnostic(`programs.wasm: ${size} bytes`);
  assert.ok(size < 300 * 1024, `programs.wasm is ${size} bytes`);
});
