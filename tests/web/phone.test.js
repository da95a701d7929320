// The web page on a phone, in headless Chromium emulating one with its touch screen: taps on
// the picture press a key, the key bar presses and holds the PC's keys, a touch is the
// mouse while the program shows the pointer, and the picture fills the small screen.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { devices } = require('playwright-core');
const native = require('./native');
const { readPng } = require('./png_reader');
const { startPageAndBrowser, nativeRun, readState, readScreen, nextWaitScreen, sleep, assertSameScreen } =
  require('./page_support');

let pageBase;
let browser;
let closeAll;

before(async () => {
  ({ pageBase, browser, close: closeAll } = await startPageAndBrowser());
});

after(async () => {
  if (closeAll) await closeAll();
});

// The page in a browser context of its own: a phone of playwright's list, or other options.
async function openPage(url, contextOptions = devices['Pixel 5']) {
  const context = await browser.newContext(contextOptions);
  const page = await context.newPage();
  const log = [];
  const errors = [];
  page.on('console', message => {
    if (message.type() === 'log') log.push(message.text());
  });
  page.on('pageerror', error => errors.push(error.message));
  await page.goto(url);
  // Touches that stay down, which page.touchscreen (taps only) cannot give.
  const cdp = await context.newCDPSession(page);
  const touch = (type, point) => cdp.send('Input.dispatchTouchEvent',
                                          { type, touchPoints: point ? [{ x: point.x, y: point.y }] : [] });
  const finger = {
    down: point => touch('touchStart', point),
    move: point => touch('touchMove', point),
    up: () => touch('touchEnd', null),
  };
  return { page, log, errors, finger, close: () => context.close() };
}

// Where the middle of picture pixel (x, y) is on the page.
async function picturePoint(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + box.width * (x + 0.5) / 320, y: box.y + box.height * (y + 0.5) / 200 };
}

async function buttonPoint(page, code) {
  const box = await page.locator(`#keys button[data-code="${code}"]`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const waitFor = (page, predicate, arg, timeout = 5000) => page.waitForFunction(predicate, arg, { timeout });
const lastScanCodeIs = (page, code) => waitFor(page, wanted => window.lumarcState().lastScanCode === wanted, code);
const firstWait = page => waitFor(page, () => window.lumarcState() && window.lumarcState().waiting, null, 20000);

// The text screen at the end against a native snapshot, but for the cursor's character cell
// (9 by 16 pixels): the cursor blinks on the machine's clock, and taps come at other times
// than the native run's keys.
function assertSameButTheCursor(state, pngPath, what) {
  const png = readPng(pngPath);
  const pixels = Buffer.from(state.pixels, 'base64');
  assert.equal(`${state.width}x${state.height}`, `${png.width}x${png.height}`, `${what}: picture size`);
  const cells = new Set();
  for (let i = 0; i < png.pixels.length; i++) {
    if (pixels[i] !== png.pixels[i]) cells.add(`${Math.floor(i % png.width / 9)},${Math.floor(i / png.width / 16)}`);
  }
  assert.ok(cells.size <= 1, `${what}: the cells ${[...cells].join(' ')} differ`);
  assert.deepEqual(Array.from(Buffer.from(state.palette, 'base64').subarray(0, png.palette.length), native.dac6To8),
                   Array.from(png.palette), `${what}: palette`);
}

test('nine taps on the picture take demo to its end, each wait as the native host\'s', { timeout: 180000 },
     async () => {
  const nativeShow = nativeRun('demo', ['--keys', 'auto', '--speed', 'max'], []);
  assert.equal(nativeShow.waitSnapshots.length, 9);
  const { page, log, errors, close } = await openPage(`${pageBase}?program=demo&speed=max`);
  try {
    let mouse = null;
    for (let wait = 1; wait <= nativeShow.waitSnapshots.length; wait++) {
      const state = await nextWaitScreen(page, wait - 1, 60000, 'demo');
      assert.equal(state.keyWaits, wait, 'a tap pressed more than one key');
      assertSameScreen(state, nativeShow.snapshot(nativeShow.waitSnapshots[wait - 1]), `demo, wait ${wait}`);
      if (wait === 1) {
        assert.equal(state.sound.audio, 'none', 'the sound started before a gesture');
        mouse = state.mouse;
      }
      const point = await picturePoint(page, 160, 100);
      await page.touchscreen.tap(point.x, point.y);
      if (wait === 1) {
        await waitFor(page, () => window.lumarcState().sound.audio !== 'none');
      }
    }
    await waitFor(page, () => window.lumarcState().ended, null, 30000);
    const state = await readScreen(page);
    assert.equal(state.exitStatus, 0);
    assert.equal(state.keyWaits, 9);
    assert.equal(state.lastScanCode, 0xb9, "the last tap ends with Space's break code");
    // No mouse events came of the taps: the program never saw the pointer move or a button.
    assert.deepEqual(state.mouse, mouse);
    assert.deepEqual(log, nativeShow.stdoutLines);
    if (fs.existsSync(nativeShow.snapshot('end.png'))) assertSameButTheCursor(state, nativeShow.snapshot('end.png'), 'demo, end.png');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// Each key of the bar with the break code that its lifting leaves at port 60h. palview
// steps at any key and ends on Esc.
const barSteps = [
  ['Space', 'Space', 0xb9], ['Enter', 'Enter', 0x9c], ['ArrowUp', 'Up', 0xc8], ['ArrowLeft', 'Left', 0xcb],
  ['ArrowDown', 'Down', 0xd0], ['ArrowRight', 'Right', 0xcd], ['Escape', 'Esc', 0x81],
];

test('the key bar steps palview, each key with its own codes, and Esc ends it', { timeout: 60000 }, async () => {
  const nativeSteps = nativeRun('palview', ['--speed', 'max', '--keys', barSteps.map(step => step[1]).join(',')], []);
  const { page, errors, close } = await openPage(`${pageBase}?program=palview&speed=max`);
  try {
    for (let wait = 1; wait <= barSteps.length; wait++) {
      const [code, , breakCode] = barSteps[wait - 1];
      const state = await nextWaitScreen(page, wait - 1, 20000, 'palview');
      assert.equal(state.keyWaits, wait);
      assertSameScreen(state, nativeSteps.snapshot(`wait-0${wait}.png`), `palview, wait ${wait}`);
      const point = await buttonPoint(page, code);
      await page.touchscreen.tap(point.x, point.y);
      await lastScanCodeIs(page, breakCode);
    }
    await waitFor(page, () => window.lumarcState().ended, null, 10000);
    const state = await readState(page);
    assert.equal(state.exitStatus, 0);
    assert.equal(state.keyWaits, barSteps.length);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("the key bar's Ctrl+Break ends the program with 255", { timeout: 60000 }, async () => {
  const { page, log, close } = await openPage(`${pageBase}?program=palview&speed=max`);
  try {
    await firstWait(page);
    const point = await buttonPoint(page, 'Pause');
    await page.touchscreen.tap(point.x, point.y);
    await waitFor(page, () => window.lumarcState().ended, null, 10000);
    assert.equal((await readState(page)).exitStatus, 255);
    assert.deepEqual(log, ['^C']);
  } finally {
    await close();
  }
});

// A key held on the bar is held for the program: its make code at port 60h for as long as
// the finger stays, the keyboard's repeats meanwhile (each steps palview), and its break
// code once the finger lifts, after which nothing repeats.
test('a cursor key held on the bar is held for the program, repeating, until the finger lifts',
     { timeout: 60000 }, async () => {
  const { page, finger, close } = await openPage(`${pageBase}?program=palview&speed=max`);
  try {
    await firstWait(page);
    await finger.down(await buttonPoint(page, 'ArrowRight'));
    await lastScanCodeIs(page, 0x4d);
    await waitFor(page, () => window.lumarcState().keyWaits >= 4);
    assert.equal((await readState(page)).lastScanCode, 0x4d, 'the break code came while the finger was down');
    await finger.up();
    await lastScanCodeIs(page, 0xcd);
    const waits = (await readState(page)).keyWaits;
    await sleep(400);
    assert.equal((await readState(page)).keyWaits, waits, 'the key repeated after the finger lifted');
  } finally {
    await close();
  }
});

// Neither of the page's programs shows the mouse pointer (palview hides it), so the test
// has the page take touches as with the pointer shown.
test('with the pointer shown a touch is the mouse: the pointer follows it, the left button held',
     { timeout: 60000 }, async () => {
  const { page, finger, close } = await openPage(`${pageBase}?program=palview&speed=max`);
  try {
    await firstWait(page);
    assert.equal((await readState(page)).pointerShown, false);
    const mouseIs = wanted => waitFor(page, mouse => JSON.stringify(window.lumarcState().mouse) === JSON.stringify(mouse),
                                      wanted).catch(() => {});
    const expectMouse = async wanted => {
      await mouseIs(wanted);
      assert.deepEqual((await readState(page)).mouse, wanted);
    };
    await page.evaluate(() => window.lumarcAssumePointerShown(true));
    await finger.down(await picturePoint(page, 100, 50));
    await expectMouse({ x: 100, y: 50, buttons: 1 });
    await finger.move(await picturePoint(page, 250, 150));
    await expectMouse({ x: 250, y: 150, buttons: 1 });
    await finger.up();
    await expectMouse({ x: 250, y: 150, buttons: 0 });
    let state = await readState(page);
    assert.equal(state.keyWaits, 1, 'the touch pressed a key');
    assert.equal(state.lastScanCode, 0);
    // With the pointer hidden again, a tap is a key and leaves the pointer where it was.
    await page.evaluate(() => window.lumarcAssumePointerShown(null));
    const point = await picturePoint(page, 10, 10);
    await page.touchscreen.tap(point.x, point.y);
    await lastScanCodeIs(page, 0xb9);
    await waitFor(page, () => window.lumarcState().keyWaits === 2);
    state = await readState(page);
    assert.deepEqual(state.mouse, { x: 250, y: 150, buttons: 0 });
  } finally {
    await close();
  }
});

// The picture's box, the viewport and the boxes of the controls and the key bar.
async function measure(page) {
  await waitFor(page, () => window.lumarcState() && window.lumarcState().uploads > 0, null, 20000);
  await sleep(100);  // the layout after the first frame
  return page.evaluate(() => {
    const box = id => {
      const rect = document.getElementById(id).getBoundingClientRect();
      return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom, width: rect.width,
               height: rect.height };
    };
    return { picture: box('canvas'), controls: box('bar'), keys: box('keys'), keysShown: !document.getElementById('keys').hidden,
             viewport: { width: window.innerWidth, height: window.innerHeight } };
  });
}

test('on a phone the picture takes the width in portrait and the height in landscape, at 4:3',
     { timeout: 60000 }, async () => {
  for (const device of ['Pixel 5', 'Pixel 5 landscape']) {
    const { page, errors, close } = await openPage(`${pageBase}?program=palview&speed=max`, devices[device]);
    try {
      const { picture, controls, keys, keysShown, viewport } = await measure(page);
      const what = `${device}: picture ${picture.width}x${picture.height} in ${viewport.width}x${viewport.height}`;
      assert.ok(Math.abs(picture.width * 3 - picture.height * 4) <= 4, `${what}: not 4:3`);
      assert.ok(keysShown, `${device}: a touch screen shows the key bar`);
      if (device === 'Pixel 5') {
        assert.ok(Math.abs(picture.width - viewport.width) <= 0.02 * viewport.width, `${what}: not the width`);
        assert.ok(controls.top >= picture.bottom - 1 && keys.top >= controls.bottom - 1,
                  `${device}: the controls and the key bar are not below the picture`);
        assert.ok(keys.bottom <= viewport.height + 1, `${device}: the key bar is off the screen`);
      } else {
        assert.ok(Math.abs(picture.height - viewport.height) <= 0.02 * viewport.height, `${what}: not the height`);
        assert.ok(controls.left >= picture.right - 1 && keys.left >= picture.right - 1,
                  `${device}: the controls and the key bar are not beside the picture`);
        assert.ok(keys.bottom <= viewport.height + 1 && keys.right <= viewport.width + 1,
                  `${device}: the key bar is off the screen`);
      }
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
});

test('without a touch screen the key bar is hidden until asked for, or until a first touch',
     { timeout: 60000 }, async () => {
  const { page, finger, close } = await openPage(`${pageBase}?program=palview&speed=max`,
                                                 { viewport: { width: 1024, height: 800 } });
  try {
    await firstWait(page);
    const keysShown = () => page.evaluate(() => !document.getElementById('keys').hidden);
    assert.equal(await keysShown(), false);
    await page.click('#show-keys');
    assert.equal(await keysShown(), true);
    assert.equal(await page.textContent('#show-keys'), 'Hide keys');
    await page.click('#show-keys');
    assert.equal(await keysShown(), false);
    await page.reload();
    await firstWait(page);
    assert.equal(await keysShown(), false);
    await finger.down(await picturePoint(page, 160, 100));
    await finger.up();
    assert.equal(await keysShown(), true, 'the first touch did not show the key bar');
  } finally {
    await close();
  }
});
