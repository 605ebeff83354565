// Reads the indexed PNG files sweep-render writes (and any other
// non-interlaced palette, grey or RGB(A) PNG of 8 bits or fewer per sample)
// into RGBA bytes, so that they can be held against a canvas's pixels.
import { readFileSync } from "node:fs";
import { inflateSync } from "node:zlib";

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const channelsOf = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

export function readPng(file) {
  const bytes = readFileSync(file);
  if (!bytes.subarray(0, 8).equals(signature))
    throw new Error(`${file}: not a PNG file`);
  let header = null;
  let palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colourType: body[9],
                 interlace: body[12] };
    } else if (type === "PLTE") {
      palette = body;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  if (!header || header.depth > 8 || header.interlace !== 0 || !(header.colourType in channelsOf))
    throw new Error(`${file}: a kind of PNG this reader does not know`);
  const { width, height, depth, colourType } = header;
  const channels = channelsOf[colourType];
  const bitsPerPixel = depth * channels;
  const stride = Math.ceil(width * bitsPerPixel / 8);
  const step = Math.max(1, bitsPerPixel / 8);  // filter distance in bytes
  const raw = inflateSync(Buffer.concat(data));
  if (raw.length !== (stride + 1) * height)
    throw new Error(`${file}: image data of the wrong size`);

  // Undo the row filters in place.
  const rows = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= step ? rows[y * stride + i - step] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= step ? rows[(y - 1) * stride + i - step] : 0;
      const predicted = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      if (predicted === undefined)
        throw new Error(`${file}: unknown row filter ${filter}`);
      rows[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }

  const rgba = new Uint8Array(width * height * 4);
  const sample = (y, index) => {  // the index-th sample of row y
    if (depth === 8)
      return rows[y * stride + index];
    const bit = index * depth;
    return (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
  };
  const scale = 255 / ((1 << depth) - 1);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const out = (y * width + x) * 4;
      const s = (c) => sample(y, x * channels + c);
      if (colourType === 3) {
        const i = s(0);
        if (!palette || 3 * i + 2 >= palette.length)
          throw new Error(`${file}: colour index ${i} beyond the palette`);
        rgba.set([palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255], out);
      } else if (channels <= 2) {
        const g = Math.round(s(0) * scale);
        rgba.set([g, g, g, channels === 2 ? s(1) : 255], out);
      } else {
        rgba.set([s(0), s(1), s(2), channels === 4 ? s(3) : 255], out);
      }
    }
  }
  return { width, height, rgba };
}
