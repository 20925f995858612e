// SPDX-License-Identifier: GPL-2.0-or-later
// Where the page's processor time goes, from Chromium's own tracing: the page in headless
// Chromium in a WIDTHxHEIGHT viewport, the setup keys 1 1 1 4 typed, then SECONDS of the
// scroller traced. Prints, for each thread that was busy, its busy time (its outermost slices)
// as a share of one core, and its slices by name that took the most, with how often they came.
//   node bench/web_trace.js PAGE.html [seconds] [WIDTHxHEIGHT] [trace.json]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { serve, launch, sleep, openAtTheScroller, run } = require('./headless_chromium.js');

const pageFile = path.resolve(process.argv[2] || 'build-web/vorn.html');
const seconds = parseFloat(process.argv[3] || '5');
const [width, height] = (process.argv[4] || '1175x881').split('x').map(Number);
const keep = process.argv[5];

function summarise(events) {
  const names = new Map();  // pid:tid -> thread name
  const busy = new Map();   // pid:tid -> { total, slices: Map(name -> [time, count]) }
  const stacks = new Map(); // pid:tid -> end times of the open outermost slice
  for (const e of events) {
    const key = `${e.pid}:${e.tid}`;
    if (e.ph === 'M' && e.name === 'thread_name') names.set(key, e.args.name);
    if (e.ph !== 'X' || typeof e.dur !== 'number') continue;
    if (!busy.has(key)) busy.set(key, { total: 0, slices: new Map() });
    const thread = busy.get(key);
    const slice = thread.slices.get(e.name) || [0, 0];
    slice[0] += e.dur;
    slice[1] += 1;
    thread.slices.set(e.name, slice);
    // Outermost slices only, for the thread's busy time.
    const openUntil = stacks.get(key) || 0;
    if (e.ts >= openUntil) {
      thread.total += e.dur;
      stacks.set(key, e.ts + e.dur);
    }
  }
  const rows = [...busy.entries()].sort((a, b) => b[1].total - a[1].total);
  for (const [key, thread] of rows) {
    const share = (100 * thread.total) / (seconds * 1e6);
    if (share < 0.2) continue;
    console.log(`${names.get(key) || key}: busy ${share.toFixed(2)} % of a core`);
    const top = [...thread.slices.entries()].sort((a, b) => b[1][0] - a[1][0]).slice(0, 8);
    for (const [name, [time, count]] of top) {
      console.log(`    ${((100 * time) / (seconds * 1e6)).toFixed(2)} %  ${name} (${count})`);
    }
  }
}

async function main() {
  const { base, stop } = await serve({ '/vorn.html': fs.readFileSync(pageFile) });
  const { browser, profile, close } = await launch(width, height);
  const file = keep || path.join(profile, 'trace.json');
  try {
    const page = await browser.newPage();
    await openAtTheScroller(page, base);
    await page.tracing.start({
      path: file,
      categories: ['toplevel', 'blink', 'cc', 'gpu', 'viz', 'v8', 'audio', 'renderer',
                   'disabled-by-default-devtools.timeline', 'devtools.timeline', '__metadata'],
    });
    await sleep(seconds * 1000);
    await page.tracing.stop();
    summarise(JSON.parse(fs.readFileSync(file, 'utf8')).traceEvents);
  } finally {
    await close();
    stop();
  }
}

run(main);
