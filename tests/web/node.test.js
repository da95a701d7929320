// The page's module under Node, no browser: each run is what the page starts from its
// address, with stand-ins for the page's hooks, against the native headless run of the
// same words: the screen and the machine's time at every key wait, the exit status and
// what the run says. Then the address's rules, each beside the command line's words.
//   cd tests/web && LUMARC_PAGE_DIR=../../build/web/web LUMARC_NATIVE_BUILD=../../build/default node --test node.test.js
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { projectVersion, nativeRun, assertSameScreen } = require('./native');

const root = path.resolve(__dirname, '../..');
const pageDir = path.resolve(process.env.LUMARC_PAGE_DIR || path.join(root, 'build/web/web'));
const createLumarc = require(path.join(pageDir, 'programs.js'));
// Given its bytes: the module would otherwise fetch() its file, which Node's fetch refuses
// for a path.
const wasmBinary = fs.readFileSync(path.join(pageDir, 'programs.wasm'));
// Each instance of the module, one a run, listens for the process's uncaught errors.
process.setMaxListeners(0);

// Runs the address's query on a new instance of the module, as the page starts each run.
// The hooks take each frame as the page does and keep what runs and, at each key wait,
// the screen and the machine's time; the pointer and the picture's shape have nothing to
// show here. A run that has not ended after `timeoutMs` of real time is stopped, as the
// page's stop does (status 255).
async function pageRun(query, timeoutMs = 20000) {
  const run = { stdout: [], messages: [], frames: 0, running: null, waits: [], status: null, timedOut: false };
  let module = null;
  module = await createLumarc({
    wasmBinary,
    print: line => run.stdout.push(line),
    printErr: line => run.messages.push(line),
    onFrameReady: () => {
      module._web_take_frame();
      run.frames++;
    },
    onPointerShown: () => {},
    onAspect: () => {},
    onRunning: (program, words, speed) => {
      run.running = { program, words, speed };
    },
    onKeyWait: waitNumber => {
      const pixelsAt = module._web_scan_now();
      const width = module._web_scan_width();
      const height = module._web_scan_height();
      const paletteAt = module._web_scan_palette();
      run.waits.push({
        waitNumber,
        timeNs: module._web_time_ns(),
        width,
        height,
        pixels: module.HEAPU8.slice(pixelsAt, pixelsAt + width * height),
        palette: module.HEAPU8.slice(paletteAt, paletteAt + 768),
      });
    },
  });
  const deadline = setTimeout(() => {
    run.timedOut = true;
    module._web_stop();
  }, timeoutMs);
  try {
    run.status = await module.ccall('web_run', 'number', ['string'], [query], { async: true });
  } finally {
    clearTimeout(deadline);
  }
  assert.ok(!run.timedOut, `${query}: the run did not end in ${timeoutMs} ms`);
  return run;
}

// The help names where the documentation is installed, which differs between the page's
// build and the native one: that folder, and the line breaks its length moves, set aside.
function withoutDocDir(lines) {
  const text = lines.join('\n');
  const dir = (text.match(/installed in (\S+):/) || [])[1];
  if (!dir) return lines;
  return text.split(dir).join('DOCDIR').replace(/\s+/g, ' ').split(' ');
}

// What only the command line says: where to find help, and where its snapshots went.
function nativeMessages(run) {
  return run.stderrLines.filter(line => !/^\w+: \d+ snapshots? in /.test(line) && !line.startsWith('Try '));
}

// The machine's time at a key wait, natively, from the trace's `key` lines. Both programs
// wait with `while (!KeyWaiting()) {}` and then NextKey(): a key that the script gives at a
// wait is pressed as the wait begins, inside the poll that began it, so that poll finds it,
// and NextKey's own poll takes it. The key line is therefore two polls after the wait's
// time, at the speed's cost of a poll (platform/pc/pace.h, key_poll_ns).
const keyPollNs = { 286: 13000, 386: 6000, 486: 2000, max: 10000 };
const kPollsToTakeAKey = 2;
const kExitScriptEnded = 3;

const runs = [
  { what: 'demo', query: 'program=demo&headless&speed=max&keys=Space*9',
    words: ['--headless', '--speed=max', '--keys=Space*9'], status: 0, waits: 9 },
  { what: 'demo /b', query: 'program=demo&args=/b&headless&speed=max&keys=Space*9',
    words: ['--headless', '--speed=max', '--keys=Space*9', '--', '/b'], status: 0, waits: 9 },
  { what: 'palview', query: 'program=palview&headless&speed=max&keys=Space,Right,a,Esc',
    words: ['--headless', '--speed=max', '--keys=Space,Right,a,Esc'], status: 0, waits: 4 },
  // The last of a repeated parameter wins: the run is the one at 286, whose waits come at
  // other times than at max.
  { what: 'palview at the last speed given', query: 'program=palview&headless&speed=max&speed=286&keys=Space,Esc',
    words: ['--headless', '--speed=286', '--keys=Space,Esc'], status: 0, waits: 2 },
  // Virtual time has no keyboard: the wait after the script's last key ends the run at
  // once.
  { what: 'demo with one key', query: 'program=demo&headless&keys=Esc', words: ['--headless', '--keys', 'Esc'],
    status: kExitScriptEnded, waits: 2, timeoutMs: 5000,
    says: ['demo: the program waits for a key, but the key script has no more ' +
           '(add keys with --keys, or use --keys auto)'] },
];

for (const row of runs) {
  test(`${row.what}: every key wait as the native headless run's, at the same machine time`, { timeout: 60000 },
       async () => {
    const program = new URLSearchParams(row.query).get('program');
    const page = await pageRun(`?${row.query}`, row.timeoutMs);
    // The page always has a mouse driver, whose calls take time at every speed but max.
    const native = nativeRun(program, ['--mouse', ...row.words], { snapshots: true, trace: true });
    assert.equal(page.status, row.status, `exit status; the page said ${JSON.stringify(page.messages)}`);
    assert.equal(native.status, row.status, `native exit status; it said ${JSON.stringify(native.stderrLines)}`);
    assert.deepEqual(page.messages, nativeMessages(native));
    if (row.says) assert.deepEqual(page.messages, row.says);
    assert.deepEqual(page.stdout, native.stdoutLines);

    const speed = new URLSearchParams(row.query).getAll('speed').pop() || '386';
    assert.deepEqual(page.running, { program, words: new URLSearchParams(row.query).get('args') || '', speed });
    assert.ok(page.frames > 0, 'the page was never told of a frame');

    assert.equal(page.waits.length, row.waits, 'key waits on the page');
    assert.deepEqual(native.waitSnapshots, page.waits.map(wait => `wait-${String(wait.waitNumber).padStart(2, '0')}.png`));
    // Every wait takes its key, but the one that the script cannot answer.
    const answered = row.waits - (row.status === kExitScriptEnded ? 1 : 0);
    assert.equal(native.keyTimesNs.length, answered, 'keys the native program took');
    page.waits.forEach((wait, i) => {
      assertSameScreen(wait, native.snapshot(native.waitSnapshots[i]), `${row.what}, ${native.waitSnapshots[i]}`);
      if (i < answered) {
        assert.equal(wait.timeNs + kPollsToTakeAKey * keyPollNs[speed], native.keyTimesNs[i],
                     `${row.what}: the machine's time at wait ${wait.waitNumber}`);
      }
    });
  });
}

// Each address beside the command line's words that it stands for (none where the command
// line cannot say it): the same exit status, and the same text, on the page's messages.
const addressRules = [
  // What the command line prints on its standard output, the page shows with its messages.
  { query: 'program=demo&version', words: ['--version'], printed: true, status: 0,
    says: [`demo (Lumarc) ${projectVersion}`] },
  { query: 'program=demo&help', words: ['--help'], printed: true, status: 0,
    begins: 'Usage: demo [HOST OPTION]... [--] [/b]' },
  // A NUL ends the address's text in C: what follows it must not be lost unseen (here the
  // run would be that of `keys=`, and play).
  { query: 'program=demo&headless&keys=%00&speed=fast', words: null, status: 2,
    says: ["demo: the address holds a NUL byte (%00) in '%00'"] },
  // An empty value is an empty script, as --keys= is: headless, the run plays through.
  { query: 'program=demo&headless&speed=max&keys=', words: ['--headless', '--speed=max', '--keys='], status: 0,
    says: ['demo: no key script given; pressing a key at every wait (--keys auto)'] },
  // A bare name is an option without a value: it never takes the "--" before the
  // program's words, nor the next parameter (as --keys would take the next word).
  { query: 'program=demo&keys', words: ['--keys'], status: 2, says: ["demo: option '--keys' requires an argument"] },
  { query: 'program=demo&keys&headless', words: null, status: 2,
    says: ["demo: option '--keys' requires an argument"] },
  { query: 'program=demo&headless=', words: ['--headless='], status: 2,
    says: ["demo: option '--headless' doesn't allow an argument"] },
  { query: 'program=demo&speed=fast&speed=max', words: ['--speed=fast', '--speed=max'], status: 2,
    says: ["demo: --speed: expected 286, 386, 486 or max, not 'fast'"] },
  { query: 'program=demo&frobnicate', words: ['--frobnicate'], status: 2,
    says: ["demo: unrecognized option '--frobnicate'"] },
  // What the page refuses: files it cannot write, and a program it does not have.
  { query: 'program=demo&snapshot=out', words: null, status: 2,
    says: ['demo: snapshots are taken on the command line; on the page, use the screenshot button'] },
  { query: 'program=demo&trace=-', words: null, status: 2, says: ['demo: the trace is written on the command line'] },
  { query: 'program=edit', words: null, status: 2, says: ['edit: no such program: the page has demo, palview and tune'] },
];

test("the address's rules are the command line's", { timeout: 60000 }, async () => {
  for (const rule of addressRules) {
    const page = await pageRun(`?${rule.query}`);
    const what = `?${rule.query}`;
    assert.equal(page.status, rule.status, `${what}: exit status; the page said ${JSON.stringify(page.messages)}`);
    if (rule.says) assert.deepEqual(page.messages, rule.says, what);
    if (rule.begins) assert.equal(page.messages[0], rule.begins, what);
    if (!rule.words) continue;
    const native = nativeRun('demo', rule.words);
    assert.equal(native.status, rule.status, `${what}: native exit status`);
    assert.deepEqual(withoutDocDir(page.messages), withoutDocDir(rule.printed ? native.stdoutLines : nativeMessages(native)),
                     `${what} beside demo ${rule.words.join(' ')}`);
  }
});
