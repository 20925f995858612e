// SPDX-License-Identifier: GPL-2.0-or-later
// What the page benchmarks share: Debian's Chromium started headless on the processor alone, in
// a viewport of a given size, with a profile folder of its own; and the processor time of the
// browser's whole tree of processes.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const chromium = process.env.VORN_CHROMIUM || '/usr/bin/chromium';
const ticksPerSecond = 100;  // USER_HZ on Linux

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

module.exports = { launch, treeCpu, sleep };
