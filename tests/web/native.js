// The native programs beside the page's module: a run of the same words on the command
// line, its snapshots and its trace, and the comparison of a screen with a snapshot.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { readPng } = require('./png_reader');

const root = path.resolve(__dirname, '../..');
const nativeBuild = path.resolve(process.env.LUMARC_NATIVE_BUILD || path.join(root, 'build/default'));
// The version that --version prints, as CMake gives it.
const projectVersion =
  /project\(Lumarc VERSION ([\d.]+)/.exec(fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8'))[1];

// Runs the native `program` with the command line's `words`. With `snapshots`, the run saves
// its snapshots (--snapshot) into a new directory; with `trace`, it writes its trace there
// (--trace) and keyTimesNs holds the machine time of each key the program took.
function nativeRun(program, words, { snapshots = false, trace = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `lumarc-${program}-`));
  const tracePath = path.join(dir, 'run.trace');
  const run = spawnSync(path.join(nativeBuild, program, program),
                        [...(snapshots ? ['--snapshot', dir] : []), ...(trace ? ['--trace', tracePath] : []), ...words],
                        { encoding: 'utf8' });
  if (run.error) throw run.error;
  const lines = text => text.replace(/\n$/, '').split('\n').filter((line, i, all) => line || all.length > 1);
  const keyTimesNs = trace
    ? fs.readFileSync(tracePath, 'utf8').split('\n').map(line => /^(\d+) key [0-9a-f]{4}$/.exec(line))
        .filter(Boolean).map(match => Number(match[1]))
    : [];
  return {
    status: run.status,
    stdout: run.stdout,
    stdoutLines: lines(run.stdout),
    stderrLines: lines(run.stderr),
    dir,
    snapshot: name => path.join(dir, name),
    waitSnapshots: snapshots ? fs.readdirSync(dir).filter(name => /^wait-\d+\.png$/.test(name)).sort() : [],
    keyTimesNs,
  };
}

// An 8-bit colour from a 6-bit DAC level, as the snapshots' palettes have it.
function dac6To8(level) {
  return Math.floor((level * 255 + 31) / 63);
}

// A screen (`width`, `height`, `pixels` as palette indices, `palette` as the DAC's 256
// colours in 6-bit red, green, blue) against a native snapshot (indices and 8-bit PLTE).
function assertSameScreen(screen, pngPath, what) {
  const png = readPng(pngPath);
  assert.equal(`${screen.width}x${screen.height}`, `${png.width}x${png.height}`, `${what}: picture size`);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < png.pixels.length; i++) {
    if (screen.pixels[i] === png.pixels[i]) continue;
    if (first < 0) first = i;
    differing++;
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ, the first at ` +
               `(${first % png.width}, ${Math.floor(first / png.width)})`);
  const colours = Array.from(screen.palette.subarray(0, png.palette.length), dac6To8);
  assert.deepEqual(colours, Array.from(png.palette), `${what}: palette`);
}

module.exports = { nativeBuild, projectVersion, nativeRun, dac6To8, assertSameScreen };
