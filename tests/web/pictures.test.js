// The README's pictures as a browser shows them: the animation's every frame decodes, in the
// screen's size and the page's colours, and it plays about 20 s, at most 1 MB.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const lib = require('./lib');
const {serve} = require('./server');

const PICTURES = path.join(lib.SOURCE, 'doc', 'pictures');

let browser;
before(async () => { browser = await lib.launch(); });
after(async () => { await browser.close(); });

// The frames and their delays as the file itself declares them (its fcTL chunks).
function declaredFrames(png) {
  let at = 8, frames = 0, ms = 0;
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    if (png.toString('ascii', at + 4, at + 8) === 'fcTL') {
      ++frames;
      ms += png.readUInt16BE(at + 8 + 20) / png.readUInt16BE(at + 8 + 22) * 1000;
    }
    at += 12 + length;
  }
  return {frames, ms};
}

test('the README\'s animation plays whole in the browser, in the page\'s colours', async () => {
  const png = fs.readFileSync(path.join(PICTURES, 'game.png'));
  assert.ok(png.length <= 1024 * 1024, `game.png is ${png.length} bytes, more than 1 MB`);
  const declared = declaredFrames(png);
  assert.ok(declared.ms >= 15000 && declared.ms <= 25000, `it lasts ${declared.ms} ms`);

  const server = await serve(PICTURES);
  const page = await browser.newPage();
  try {
    // A page of the server's own origin, which counts as secure: ImageDecoder needs that.
    await page.goto(server.url('game.png'));
    const seen = await page.evaluate(async (palette) => {
      const decoder = new ImageDecoder({data: await (await fetch('game.png')).arrayBuffer(),
                                        type: 'image/png'});
      await decoder.tracks.ready;
      await decoder.completed;
      const track = decoder.tracks.selectedTrack;
      const canvas = new OffscreenCanvas(640, 400);
      const ctx = canvas.getContext('2d');
      const sizes = new Set();
      const colours = new Set(palette);
      let ms = 0, foreign = 0;
      for (let k = 0; k < track.frameCount; ++k) {
        const {image} = await decoder.decode({frameIndex: k});
        ms += image.duration / 1000;
        sizes.add(`${image.displayWidth}x${image.displayHeight}`);
        if (k === 0 || k === track.frameCount - 1) {
          ctx.drawImage(image, 0, 0);
          const rgba = ctx.getImageData(0, 0, 640, 400).data;
          for (let i = 0; i < rgba.length; i += 4)
            foreign += !colours.has((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
        }
        image.close();
      }
      return {frames: track.frameCount, animated: track.animated,
              loops: String(track.repetitionCount),
              ms, sizes: [...sizes], foreign};
    }, lib.PALETTE);
    assert.deepEqual(seen, {frames: declared.frames, animated: true, loops: 'Infinity',
                            ms: declared.ms, sizes: ['640x400'], foreign: 0});
  } finally {
    await page.close();
    await server.close();
  }
});
