// SPDX-License-Identifier: GPL-2.0-or-later
// What each way of putting a 320x200 picture on the page costs in headless Chromium, apart from
// the program and its sound: small pages that change the picture at every retrace (a timer of
// 14 ms, as the program's wakes) the way the scroller does (rows 132 to 189 change), shown as
// the page shows it (a canvas scaled by CSS to the largest 4:3 rectangle, pixels kept sharp).
// Each way is measured RUNS times for SECONDS, the ways in turn; prints one line per
// measurement, the share of one core of the whole browser:
//   <way> <n> <percent of one core>
//   node bench/web_drawing.js [seconds] [runs] [WIDTHxHEIGHT] [way ...]
// The ways:
//   timer       the timer and the picture's making alone, nothing drawn
//   2d-whole    a 2D canvas, the whole picture put at each change (putImageData)
//   2d-rows     a 2D canvas, only the rows that changed put (as the page does)
//   offscreen   the canvas's offscreen side (transferControlToOffscreen) on the page's own
//               thread, the rows that changed put
//   bitmap      an ImageBitmap handed to a bitmap renderer at each change
//   webgl       a WebGL texture (nearest filtering) updated where it changed, then drawn
//   idle        the canvas drawn once, standing still
'use strict';

const { serve, launch, sleep, cpuShare, run } = require('./headless_chromium.js');

const seconds = parseFloat(process.argv[2] || '8');
const runs = parseInt(process.argv[3] || '3', 10);
const [width, height] = (process.argv[4] || '1175x881').split('x').map(Number);
const chosen = process.argv.slice(5);

const style = `<style>
  html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
  body { display: flex; align-items: center; justify-content: center; }
  #screen { display: block; width: min(100vw, calc(100vh * 4 / 3)); height: min(100vh, 75vw);
            image-rendering: pixelated; }
</style>`;

// The picture (RGBA) and its change at each retrace: a band of rows whose colours move.
const picture = `
  var W = 320, H = 200, FIRST = 132, LAST = 189, pixels = new Uint8Array(W * H * 4), n = 0;
  function make() {
    n++;
    for (var y = 0; y < H; y++) {
      if (n > 1 && (y < FIRST || y > LAST)) continue;
      var v = ((y + n) % 64) * 4;
      for (var x = 0; x < W; x++) {
        var i = (y * W + x) * 4;
        pixels[i] = v; pixels[i + 1] = x & 255; pixels[i + 2] = y; pixels[i + 3] = 255;
      }
    }
  }
  function loop() { make(); draw(); setTimeout(loop, 14); }
`;

function page(script) {
  return `<!doctype html><html><head>${style}</head><body>` +
    `<canvas id="screen" width="320" height="200"></canvas><script>${picture}${script}</script>` +
    '</body></html>';
}

const ways = {
  timer: page('function draw() {} loop();'),
  '2d-whole': page(`
    var c = document.getElementById('screen').getContext('2d', { alpha: false });
    var image = c.createImageData(W, H);
    function draw() { image.data.set(pixels); c.putImageData(image, 0, 0); }
    loop();`),
  '2d-rows': page(`
    var c = document.getElementById('screen').getContext('2d', { alpha: false });
    var image = c.createImageData(W, H);
    function draw() {
      image.data.set(pixels);
      c.putImageData(image, 0, 0, 0, n > 1 ? FIRST : 0, W, n > 1 ? LAST + 1 - FIRST : H);
    }
    loop();`),
  offscreen: page(`
    var c = document.getElementById('screen').transferControlToOffscreen()
        .getContext('2d', { alpha: false });
    var image = c.createImageData(W, H);
    function draw() {
      image.data.set(pixels);
      c.putImageData(image, 0, 0, 0, n > 1 ? FIRST : 0, W, n > 1 ? LAST + 1 - FIRST : H);
    }
    loop();`),
  bitmap: page(`
    var c = document.getElementById('screen').getContext('bitmaprenderer');
    var busy = false;
    function draw() {
      if (busy) return;
      busy = true;
      createImageBitmap(new ImageData(new Uint8ClampedArray(pixels), W, H)).then(function (b) {
        c.transferFromImageBitmap(b);
        busy = false;
      });
    }
    loop();`),
  webgl: page(`
    var gl = document.getElementById('screen').getContext('webgl',
        { alpha: false, antialias: false, depth: false, stencil: false });
    function shader(kind, text) {
      var s = gl.createShader(kind); gl.shaderSource(s, text); gl.compileShader(s); return s;
    }
    var program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER, 'attribute vec2 p; varying vec2 t;' +
        'void main() { t = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); gl_Position = vec4(p, 0.0, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER, 'precision mediump float; varying vec2 t;' +
        'uniform sampler2D s; void main() { gl_FragColor = texture2D(s, t); }'));
    gl.linkProgram(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, W, H, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    function draw() {
      var first = n > 1 ? FIRST : 0, rows = n > 1 ? LAST + 1 - FIRST : H;
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, W, rows, gl.RGBA, gl.UNSIGNED_BYTE,
                       pixels.subarray(first * W * 4, (first + rows) * W * 4));
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }
    loop();`),
  idle: page(`
    var c = document.getElementById('screen').getContext('2d', { alpha: false });
    make();
    var image = c.createImageData(W, H);
    image.data.set(pixels);
    c.putImageData(image, 0, 0);`),
};

async function main() {
  const names = chosen.length ? chosen : Object.keys(ways);
  for (const name of names) {
    if (!ways[name]) throw new Error(`no way called ${name}: ${Object.keys(ways).join(' ')}`);
  }
  const pages = {};
  for (const name of names) pages[`/${name}`] = ways[name];
  const { base, stop } = await serve(pages);
  const { browser, close } = await launch(width, height);
  try {
    const pid = browser.process().pid;
    for (let i = 1; i <= runs; i++) {
      for (const name of names) {
        const tab = await browser.newPage();
        await tab.goto(`${base}/${name}`, { waitUntil: 'load' });
        await sleep(1500);
        console.log(`${name} ${i} ${(await cpuShare(pid, seconds)).toFixed(2)}`);
        await tab.close();
      }
    }
  } finally {
    await close();
    stop();
  }
}

run(main);
