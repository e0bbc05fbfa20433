// The program's icon, drawn here so that no picture file needs keeping: a
// rounded square in the brand's violet holding three white board columns,
// as PNG at any size.
import { deflateSync } from "node:zlib";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "ascii");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// How much of the pixel (x, y) lies inside a rounded rectangle, sampled 4 × 4.
function coverage(x, y, left, top, right, bottom, radius) {
  let inside = 0;
  for (let sy = 0; sy < 4; sy++) {
    for (let sx = 0; sx < 4; sx++) {
      const px = x + (sx + 0.5) / 4;
      const py = y + (sy + 0.5) / 4;
      if (px < left || px > right || py < top || py > bottom) continue;
      const cx = Math.min(Math.max(px, left + radius), right - radius);
      const cy = Math.min(Math.max(py, top + radius), bottom - radius);
      if ((px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2) inside++;
    }
  }
  return inside / 16;
}

export function iconPng(size) {
  const s = size / 128;
  const columns = [
    [30, 32, 52, 96],
    [56, 32, 78, 80],
    [82, 32, 100, 64],
  ].map((c) => c.map((v) => v * s));
  const rows = [];
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 4);
    for (let x = 0; x < size; x++) {
      const shape = coverage(x, y, 4 * s, 4 * s, 124 * s, 124 * s, 28 * s);
      const t = (x + y) / (2 * size);
      let [r, g, b] = [Math.round(92 + 40 * t), Math.round(96 - 20 * t), Math.round(246 - 10 * t)];
      const white = Math.max(...columns.map(([l, tp, rt, bt]) => coverage(x, y, l, tp, rt, bt, 6 * s)));
      r = Math.round(r + (255 - r) * white);
      g = Math.round(g + (255 - g) * white);
      b = Math.round(b + (255 - b) * white);
      row.set([r, g, b, Math.round(255 * shape)], 1 + x * 4);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// The icon set both programs embed, by URL path.
export const ICONS = { "/icons/32x32.png": 32, "/icons/128x128.png": 128 };
