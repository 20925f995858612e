// SPDX-License-Identifier: GPL-2.0-or-later
// What the page costs while the show runs: headless Chromium (every process of it: the browser,
// the renderer, the GPU process) showing the page in a WIDTHxHEIGHT viewport, the setup keys
// 1 1 1 4 typed, then SECONDS of the scroller measured; and, in the same browser, an idle page
// of the same size (a canvas of 320x200 scaled by CSS as the page scales it, drawn once) as the
// baseline. Each is measured RUNS times, in turn. Prints one line per measurement:
//   page <n> <percent of one core>      idle <n> <percent of one core>
//   node bench/web_cpu.js PAGE.html [seconds] [runs] [WIDTHxHEIGHT]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { serve, launch, sleep, cpuShare, openAtTheScroller, run } = require('./headless_chromium.js');

const pageFile = path.resolve(process.argv[2] || 'build-web/vorn.html');
const seconds = parseFloat(process.argv[3] || '10');
const runs = parseInt(process.argv[4] || '3', 10);
const [width, height] = (process.argv[5] || '1175x881').split('x').map(Number);

const idlePage = `<!doctype html><html><head><style>
  html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
  body { display: flex; align-items: center; justify-content: center; }
  #screen { display: block; width: min(100vw, calc(100vh * 4 / 3)); height: min(100vh, 75vw);
            image-rendering: pixelated; }
</style></head><body><canvas id="screen" width="320" height="200"></canvas><script>
  var c = document.getElementById('screen').getContext('2d');
  for (var y = 0; y < 200; y += 10) { c.fillStyle = 'rgb(' + y + ',40,' + (200 - y) + ')';
    c.fillRect(0, y, 320, 10); }
</script></body></html>`;

// The share of one core of the whole browser over the measuring time; the share of each kind of
// process on standard error.
async function measure(browserPid) {
  const kinds = {};
  const share = await cpuShare(browserPid, seconds, kinds);
  const parts = Object.keys(kinds).map((k) => `${k} ${kinds[k].toFixed(2)}`);
  console.error(`(by process: ${parts.join(', ')})`);
  return share;
}

async function main() {
  const { base, stop } =
      await serve({ '/vorn.html': fs.readFileSync(pageFile), '/idle.html': idlePage });
  const { browser, close } = await launch(width, height);
  try {
    const pid = browser.process().pid;
    for (let i = 1; i <= runs; i++) {
      const page = await browser.newPage();
      await openAtTheScroller(page, base);
      const shown = await page.evaluate(() => window.vorn.framesShown);
      console.log(`page ${i} ${(await measure(pid)).toFixed(2)}`);
      const after = await page.evaluate(() => window.vorn.framesShown);
      console.error(`(frames put on the canvas while measured: ${after - shown})`);
      await page.close();

      const idle = await browser.newPage();
      await idle.goto(`${base}/idle.html`, { waitUntil: 'load' });
      await sleep(1000);
      console.log(`idle ${i} ${(await measure(pid)).toFixed(2)}`);
      await idle.close();
    }
  } finally {
    await close();
    stop();
  }
}

run(main);
