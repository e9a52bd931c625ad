// The pictures of the report's scale tests, shared by the browser test's pages and the bench.

// A 24-bit BMP of w x h pixels, colour at(x, y) = [r, g, b].
export function bmp(w, h, at) {
  const row = Math.ceil((w * 3) / 4) * 4;
  const size = 54 + row * h;
  const b = Buffer.alloc(size);
  b.write('BM', 0);
  b.writeUInt32LE(size, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(w, 18);
  b.writeInt32LE(h, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  b.writeUInt32LE(row * h, 34);
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      const [r, g, bl] = at(x, y);
      const o = 54 + (h - 1 - y) * row + x * 3;
      b[o] = bl;
      b[o + 1] = g;
      b[o + 2] = r;
    }
  }
  return b;
}

// The i-th of a collection's tiny pictures: of sizes from 8x6 to 36x28, of few colours or many,
// dark or light.
export function tinyPicture(i) {
  const step = [1, 4, 16, 64][i % 4];
  const light = 0.25 + 0.75 * (((i * 37) % 101) / 100);
  const level = (v) => Math.round((v - (v % step)) * light);
  return bmp(8 + (i % 29), 6 + ((i * 7) % 23), (x, y) =>
    [level((i * 7 + x * 9) & 255), level((i * 13 + y * 15) & 255), level((i * 31) & 255)]);
}
