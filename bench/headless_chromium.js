// SPDX-License-Identifier: GPL-2.0-or-later
// What the page benchmarks share: pages served from 127.0.0.1; Debian's Chromium started
// headless on the processor alone, in a viewport of a given size, with a profile folder of its
// own; and the processor time of the browser's whole tree of processes.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const chromium = process.env.VORN_CHROMIUM || '/usr/bin/chromium';
const ticksPerSecond = 100;  // USER_HZ on Linux

// Serves `pages` (address path -> HTML) on a free port: the address they start with, and a
// function that stops the server.
async function serve(pages) {
  const server = http.createServer((request, response) => {
    const body = pages[decodeURIComponent(request.url)];
    response.writeHead(body ? 200 : 404, { 'Content-Type': 'text/html' });
    response.end(body || '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { base: `http://127.0.0.1:${server.address().port}`, stop: () => server.close() };
}

// The browser, and a function that closes it and removes its profile.
async function launch(width, height) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-bench-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--autoplay-policy=no-user-gesture-required',
                `--window-size=${width},${height}`, `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           userDataDir: profile,
                                           defaultViewport: { width, height } });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, profile, close };
}

// The processor time (s) of a process and all its descendants that are alive now; with
// `kinds`, also by the kind of process (Chromium's --type, or "browser").
function treeCpu(root, kinds) {
  const children = new Map();
  const cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
    cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
  }
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    total += cpu.get(pid) || 0;
    if (kinds) {
      let kind = 'browser';
      try {
        const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
        const type = /--type=([a-z-]+)/.exec(line);
        const service = /--utility-sub-type=([a-zA-Z.]+)/.exec(line);
        if (type) kind = type[1] + (service ? ` (${service[1]})` : '');
      } catch {
        // gone meanwhile
      }
      kinds[kind] = (kinds[kind] || 0) + (cpu.get(pid) || 0);
    }
    for (const child of children.get(pid) || []) stack.push(child);
  }
  return total;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The share of one core (%) that the browser whose process is `pid` takes over the next
// `seconds`; with `kinds`, each kind of process's share into it.
async function cpuShare(pid, seconds, kinds) {
  const kindsBefore = {};
  const before = treeCpu(pid, kinds && kindsBefore);
  const began = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const wall = Number(process.hrtime.bigint() - began) / 1e9;
  const kindsAfter = {};
  const after = treeCpu(pid, kinds && kindsAfter);
  for (const kind of Object.keys(kindsAfter)) {
    kinds[kind] = (100 * (kindsAfter[kind] - (kindsBefore[kind] || 0))) / wall;
  }
  return (100 * (after - before)) / wall;
}

// Opens the show in `page`, answers the setup menus 1, 1, 1, 4 as a user would (the Sound
// Blaster at its clearest) and waits past the fade-in, into the scroller.
async function openAtTheScroller(page, base) {
  await page.goto(`${base}/vorn.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.vorn && window.vorn.firstFrameAt !== null);
  for (const key of ['Digit1', 'Digit1', 'Digit1', 'Digit4']) {
    await page.keyboard.press(key);
    await sleep(300);
  }
  await sleep(3000);
}

// Runs `main`; a failure is said and ends the benchmark with exit code 1.
function run(main) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = { serve, launch, treeCpu, sleep, cpuShare, openAtTheScroller, run };
