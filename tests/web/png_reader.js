// Reads the PNGs of the tests: 8-bit palette images, as the native host's snapshots are
// written (the indices row by row, and the palette as 8-bit red, green, blue bytes), and
// 8-bit RGBA images, as the page's screenshots are (four bytes a pixel).
'use strict';

const fs = require('node:fs');
const zlib = require('node:zlib');

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

function readPng(path) {
  const file = fs.readFileSync(path);
  let at = 8;  // after the signature
  let width = 0;
  let height = 0;
  let palette = null;
  let bytesPerPixel = 0;
  const data = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      bytesPerPixel = { 3: 1, 6: 4 }[body[9]];
      if (body[8] !== 8 || !bytesPerPixel || body[12] !== 0)
        throw new Error(`${path}: not an 8-bit palette or RGBA PNG without interlace`);
    } else if (type === 'PLTE') {
      palette = Uint8Array.from(body);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * bytesPerPixel;
  const pixels = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const at = y * stride + x;
      const left = x >= bytesPerPixel ? pixels[at - bytesPerPixel] : 0;
      const up = y > 0 ? pixels[at - stride] : 0;
      const upLeft = x >= bytesPerPixel && y > 0 ? pixels[at - stride - bytesPerPixel] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      if (predictor === undefined) throw new Error(`${path}: unknown filter ${filter}`);
      pixels[at] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, bytesPerPixel, pixels, palette };
}

module.exports = { readPng };
