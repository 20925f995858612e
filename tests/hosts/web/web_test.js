// SPDX-License-Identifier: GPL-2.0-or-later
// The show in a web page, in Debian's Chromium, headless: the page built by ./web.sh, opened
// from a plain static server on 127.0.0.1 and from disk, compared with what the headless runner
// shows of the same screens. Run by tests/hosts/web/run.sh, which says where things are:
//   VORN_WEB_PAGE   the page (build-web/vorn.html)
//   VORN_CAPTURE    the headless runner (build-web/native/bin/vorn-capture)
//   VORN_CHROMIUM   the browser (/usr/bin/chromium)
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { PNG } = require('pngjs');

const page_file = path.resolve(process.env.VORN_WEB_PAGE || 'build-web/vorn.html');
const capture = path.resolve(process.env.VORN_CAPTURE || 'build-web/native/bin/vorn-capture');
const chromium = process.env.VORN_CHROMIUM || '/usr/bin/chromium';

const kFrameRate = 25175000 / 359200;
// The scroll band (rows 175..190, columns 20..295) and the meter's palette entries.
const kBand = { top: 175, bottom: 190, left: 20, right: 295 };
const kMeterFirst = 160;
const kMeterLast = 223;
// The text mode's blink and cursor repeat every 32 frames.
const kBlinkPeriod = 32;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Frames of a headless run, as RGB arrays (PNG decoded), by frame number.
function headlessFrames(keys, frames) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-web-ref-'));
  try {
    try {
      execFileSync(capture, ['--keys', keys, '--out', out, '--frames', frames], { stdio: 'pipe' });
    } catch (e) {
      // The run ends when the keys run out (125); the frames are written by then.
      if (e.status !== 125) throw e;
    }
    const result = {};
    for (const name of fs.readdirSync(path.join(out, 'frames'))) {
      const png = PNG.sync.read(fs.readFileSync(path.join(out, 'frames', name)));
      result[parseInt(name, 10)] = png;
    }
    return result;
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
}

// The canvas as it stands, with the retrace number of the frame on it (read together).
async function canvasNow(page) {
  return page.evaluate(() => {
    const picture = window.vorn.picture();
    return { width: picture.width, height: picture.height, retrace: window.vorn.retraces,
             pixels: Array.from(picture.data) };
  });
}

// Pixels (x, y) where the canvas and the reference differ, except where `skip` says.
function differences(shot, reference, skip) {
  const found = [];
  if (shot.width !== reference.width || shot.height !== reference.height) {
    return [`size ${shot.width}x${shot.height}, expected ${reference.width}x${reference.height}`];
  }
  for (let y = 0; y < shot.height; y++) {
    for (let x = 0; x < shot.width; x++) {
      if (skip && skip(x, y)) continue;
      const i = 4 * (y * shot.width + x);
      if (shot.pixels[i] !== reference.data[i] || shot.pixels[i + 1] !== reference.data[i + 1] ||
          shot.pixels[i + 2] !== reference.data[i + 2]) {
        found.push(`(${x},${y})`);
        if (found.length >= 10) return found;
      }
    }
  }
  return found;
}

// Polls `check` (which returns a list of faults, empty when satisfied) until it passes.
async function eventually(what, check, timeout_ms) {
  const until = Date.now() + timeout_ms;
  let faults = [];
  while (Date.now() < until) {
    faults = await check();
    if (faults.length === 0) return;
    await sleep(50);
  }
  assert.fail(`${what}: ${faults.join(' ')}`);
}

let setup_frames;
let picture_frame;
test.before(() => {
  // The setup screen over a whole blink period, and the picture well after its fade-in.
  setup_frames = headlessFrames('@2s 1', `70-${70 + kBlinkPeriod - 1}`);
  picture_frame = headlessFrames('1 1 1 4 @12s Space', '700')[700];
});

function serve(file) {
  const server = http.createServer((request, response) => {
    if (request.url !== '/' && request.url !== '/vorn.html') {
      response.writeHead(404);
      response.end();
      return;
    }
    // A plain static server: no isolation headers.
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           userDataDir: profile,
                                           defaultViewport: { width: 960, height: 720 } });
  return { browser, profile };
}

// A browser of its own with one page, closed when the test ends; the page's errors, its
// console's errors and its failed requests are gathered in `errors`.
async function openPage(t) {
  const { browser, profile } = await launch();
  t.after(async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url().slice(0, 80)}`));
  return { page, errors, profile };
}

// With own_keys, the page's own keys are tried too (pause, screenshot).
async function runShow(t, url, own_keys = false) {
  const { page, errors, profile } = await openPage(t);
  // A screenshot's download goes into the profile's folder.
  const downloads = path.join(profile, 'downloads');
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(url);
  await page.waitForFunction(() => window.vorn && window.vorn.framesShown > 0, { timeout: 10000 });

  await t.test('the setup screen is the headless frame of the same blink phase', async () => {
    await eventually('setup screen', async () => {
      const shot = await canvasNow(page);
      const reference = setup_frames[70 + ((shot.retrace - 70) % kBlinkPeriod + kBlinkPeriod) % kBlinkPeriod];
      return differences(shot, reference);
    }, 5000);
  });

  let setup_done_at = null;
  for (const key of ['1', '1', '1', '4']) {
    await page.keyboard.press(key);
    setup_done_at = await page.evaluate(() => window.vorn.audioTime());
    await sleep(250);
  }

  await t.test('after the fade-in the picture is the headless frame outside the band and meter',
               async () => {
    const indexes = new Uint8Array(await page.evaluate(() => Array.from(window.vorn.framebuffer())));
    const skip = (x, y) => (y >= kBand.top && y <= kBand.bottom && x >= kBand.left && x <= kBand.right) ||
        (indexes[y * 320 + x] >= kMeterFirst && indexes[y * 320 + x] <= kMeterLast);
    await eventually('picture', async () => differences(await canvasNow(page), picture_frame, skip), 8000);
  });

  let meter_lit = false;
  await t.test('the retrace counter advances at the display rate', async () => {
    // The counter is read with the page's time every quarter second for 5 s. A page that falls
    // behind for a moment (a loaded machine) shows an older retrace at one reading and catches up
    // by the next, so the rate is the median of the rates between readings at least 2 s apart:
    // one late reading cannot move it, a page paced by anything but the clock does.
    const readings = [];
    const until = Date.now() + 5000;
    while (Date.now() < until) {
      const reading = await page.evaluate((first_entry, last_entry, seen_lit) => {
        const retrace = window.vorn.retraces;
        const at = performance.now();
        // Meanwhile the meter is looked at, until a step is seen lit (its entry shown green).
        if (seen_lit) return { retrace, at, lit: true };
        const indexes = window.vorn.framebuffer();
        const data = window.vorn.picture().data;
        let lit = false;
        for (let i = 0; i < indexes.length && !lit; i++) {
          lit = indexes[i] >= first_entry && indexes[i] <= last_entry && data[4 * i] === 0 &&
                data[4 * i + 1] === 255 && data[4 * i + 2] === 0;
        }
        return { retrace, at, lit };
      }, kMeterFirst, kMeterLast, meter_lit);
      meter_lit = meter_lit || reading.lit;
      readings.push(reading);
      await sleep(250);
    }
    const rates = [];
    for (let i = 0; i < readings.length; i++) {
      for (let j = i + 1; j < readings.length; j++) {
        const seconds = (readings[j].at - readings[i].at) / 1000;
        if (seconds >= 2) rates.push((readings[j].retrace - readings[i].retrace) / seconds);
      }
    }
    assert.ok(rates.length > 0, `${readings.length} readings in 5 s`);
    rates.sort((a, b) => a - b);
    const rate = rates[Math.floor(rates.length / 2)];
    assert.ok(Math.abs(rate - kFrameRate) <= 1,
              `${rate.toFixed(2)} retraces a second (from ${rates[0].toFixed(2)} to ` +
              `${rates[rates.length - 1].toFixed(2)} over ${readings.length} readings)`);
  });

  await t.test('the meter lights with the music', () => {
    assert.ok(meter_lit, 'no step of the meter was lit in 5 s of music');
  });

  if (own_keys) {
    await t.test('Alt+Pause stops the retraces and starts them again', async () => {
      const alt_pause = async () => {
        await page.keyboard.down('Alt');
        await page.keyboard.press('Pause');
        await page.keyboard.up('Alt');
      };
      await alt_pause();
      // A frame that began just before the key may still be shown when the program next wakes;
      // from then on the count stands still.
      await sleep(100);
      const paused = await page.evaluate(() => window.vorn.retraces);
      await sleep(700);
      assert.strictEqual(await page.evaluate(() => window.vorn.retraces), paused);
      assert.match(await page.title(), /paused/);
      await alt_pause();
      await sleep(300);
      assert.ok(await page.evaluate(() => window.vorn.retraces) > paused, 'the show goes on');
      assert.doesNotMatch(await page.title(), /paused/);
    });

    await t.test('Ctrl+F5 downloads a PNG of the picture at 320x200', async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('F5');
      await page.keyboard.up('Control');
      let name;
      await eventually('screenshot', async () => {
        name = fs.readdirSync(downloads).find((n) => /^vorn-\d{4}-\d\d-\d\d-\d{6}\.png$/.test(n));
        return name ? [] : ['no PNG downloaded'];
      }, 5000);
      const png = PNG.sync.read(fs.readFileSync(path.join(downloads, name)));
      const shot = { width: png.width, height: png.height, pixels: png.data };
      const indexes = new Uint8Array(await page.evaluate(() => Array.from(window.vorn.framebuffer())));
      const skip = (x, y) => (y >= kBand.top && y <= kBand.bottom && x >= kBand.left && x <= kBand.right) ||
          (indexes[y * 320 + x] >= kMeterFirst && indexes[y * 320 + x] <= kMeterLast);
      assert.deepStrictEqual(differences(shot, picture_frame, skip), []);
      assert.strictEqual(await page.evaluate(() => window.vorn.exitCode), null, 'the show goes on');
    });
  }

  await t.test('the sound is silent before the music and heard once it plays', async () => {
    const log = await page.evaluate(() => window.vorn.audioLog);
    assert.ok(setup_done_at !== null, 'the audio context was made at the first key');
    const before = log.filter(([at]) => at <= setup_done_at);
    const after = log.filter(([at]) => at > setup_done_at);
    assert.ok(before.length > 0, 'reports before the music');
    assert.deepStrictEqual(before.filter(([, peak]) => peak !== 0), [], 'silence before the music');
    assert.ok(after.some(([, peak]) => peak > 0.01), 'the music is heard');
  });

  await t.test('the sound plays through an AudioWorklet', async () => {
    assert.strictEqual(await page.evaluate(() => window.vorn.audioKind), 'worklet');
  });

  await t.test('Space reaches the end screen and the exit code 0 is shown', async () => {
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.vorn.exitCode !== null, { timeout: 30000 });
    assert.strictEqual(await page.evaluate(() => window.vorn.exitCode), 0);
    const notice = await page.evaluate(() => document.getElementById('notice').innerText);
    assert.match(notice, /Exit code 0/);
    assert.match(notice, /Run again/);
  });

  await t.test('Run again starts the program anew', async () => {
    await page.click('#again');
    await page.waitForFunction(() => window.vorn.exitCode === null && window.vorn.running);
    await eventually('setup screen again', async () => {
      const shot = await canvasNow(page);
      const reference = setup_frames[70 + ((shot.retrace - 70) % kBlinkPeriod + kBlinkPeriod) % kBlinkPeriod];
      return differences(shot, reference);
    }, 5000);
  });

  await t.test('no page or console error', () => {
    assert.deepStrictEqual(errors, []);
  });
}

// The pages run side by side, each in a browser of its own.
const cases = [];

test('the page is one file of 1 MB or less', () => {
  const size = fs.statSync(page_file).size;
  assert.ok(size <= 1000000, `${size} bytes`);
});

cases.push(['the page from a static server on 127.0.0.1', async (t) => {
  const server = await serve(page_file);
  t.after(() => server.close());
  await runShow(t, `http://127.0.0.1:${server.address().port}/vorn.html`, true);
}]);

cases.push(['the page opened from disk', async (t) => {
  await runShow(t, `file://${page_file}`);
}]);

cases.push(['without AudioWorklet the sound plays through a ScriptProcessor; Ctrl+C breaks',
            async (t) => {
  const { page, errors } = await openPage(t);
  await page.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; });
  await page.goto(`file://${page_file}`);
  await page.waitForFunction(() => window.vorn && window.vorn.framesShown > 0, { timeout: 10000 });
  for (const key of ['1', '1', '1', '4']) {
    await page.keyboard.press(key);
    await sleep(250);
  }
  await page.waitForFunction(() => window.vorn.audioLog.some(([, peak]) => peak > 0.01),
                             { timeout: 10000 });
  assert.strictEqual(await page.evaluate(() => window.vorn.audioKind), 'script');
  // Ctrl+C is the PC's break: the program stops at once with 255.
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.vorn.exitCode !== null, { timeout: 10000 });
  assert.strictEqual(await page.evaluate(() => window.vorn.exitCode), 255);
  assert.deepStrictEqual(errors, []);
}]);

cases.push(['#answers in the address runs straight to the picture; a wrong list is refused',
            async (t) => {
  const { page, errors } = await openPage(t);
  await page.goto(`file://${page_file}#answers=1114`);
  await page.waitForFunction(() => window.vorn && window.vorn.framesShown > 0, { timeout: 10000 });
  // No key is pressed: the page types the answers.
  await eventually('picture', async () => {
    const shot = await canvasNow(page);
    if (shot.width !== 320) return [`a ${shot.width}x${shot.height} screen`];
    const indexes = new Uint8Array(await page.evaluate(() => Array.from(window.vorn.framebuffer())));
    const skip = (x, y) => (y >= kBand.top && y <= kBand.bottom && x >= kBand.left && x <= kBand.right) ||
        (indexes[y * 320 + x] >= kMeterFirst && indexes[y * 320 + x] <= kMeterLast);
    return differences(shot, picture_frame, skip);
  }, 15000);
  assert.strictEqual(await page.evaluate(() => window.vorn.exitCode), null, 'the show goes on');
  assert.deepStrictEqual(errors, []);

  // A list that does not answer the menus: the page says why, and nothing runs.
  const refused = await page.browser().newPage();
  await refused.goto(`file://${page_file}#answers=1,1`);
  await refused.waitForFunction(() => window.vorn && window.vorn.exitCode !== null,
                                { timeout: 10000 });
  assert.strictEqual(await refused.evaluate(() => window.vorn.exitCode), 64);
  assert.strictEqual(await refused.evaluate(() => window.vorn.framesShown), 0);
  const notice = await refused.evaluate(() => document.getElementById('notice').innerText);
  assert.match(notice, /--answers: '1,1' leaves the port and the processor unanswered/);
}]);

test('the show in a web page', { concurrency: true }, async (t) => {
  await Promise.all(cases.map(([name, run]) => t.test(name, run)));
});
