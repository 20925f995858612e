// SPDX-License-Identifier: GPL-2.0-or-later
// How soon the page shows its first frame: build-web/vorn.html served from 127.0.0.1 and
// loaded in headless Chromium, each time in a fresh profile, so nothing is cached. Reports the
// time from the start of the navigation to the load event and to the first frame on the canvas,
// the median and the slowest of the runs, and the page's size.
//   bench/web_first_frame.sh [runs]   (builds the page first)
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const page_file = path.resolve(process.argv[2] || 'build-web/vorn.html');
const runs = parseInt(process.argv[3] || '9', 10);
const chromium = process.env.VORN_CHROMIUM || '/usr/bin/chromium';

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const body = fs.readFileSync(page_file);
  const server = http.createServer((request, response) => {
    response.writeHead(request.url === '/vorn.html' ? 200 : 404, { 'Content-Type': 'text/html' });
    response.end(request.url === '/vorn.html' ? body : '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/vorn.html`;
  const load = [];
  const first = [];
  for (let i = 0; i < runs; i++) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-bench-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update',
                  '--disable-sync', `--user-data-dir=${profile}`];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                             userDataDir: profile });
    try {
      const page = await browser.newPage();
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction(() => window.vorn && window.vorn.firstFrameAt !== null);
      const times = await page.evaluate(() => {
        const navigation = performance.getEntriesByType('navigation')[0];
        return { load: navigation.loadEventEnd, first: window.vorn.firstFrameAt };
      });
      load.push(times.load);
      first.push(times.first);
    } finally {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
  server.close();
  const size = body.length;
  console.log(`vorn.html: ${size} bytes (${(size / 1048576).toFixed(2)} MB)`);
  console.log(`load event:  median ${median(load).toFixed(0)} ms, slowest ${Math.max(...load).toFixed(0)} ms` +
              ` after navigation start (${runs} loads from 127.0.0.1)`);
  console.log(`first frame: median ${median(first).toFixed(0)} ms, slowest ${Math.max(...first).toFixed(0)} ms` +
              ` after navigation start`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
