// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program: the canvas it draws on, the keys it is given, the sound it makes
// through WebAudio, and the page's own keys (fullscreen, screenshot, pause, mute). The program
// (a WebAssembly module built with the web host) calls `host` below from its waits.
'use strict';

var vornPage = (function () {
  var canvas = document.getElementById('screen');
  // The picture is drawn on the canvas's offscreen side where the browser gives one that draws
  // in 2D: its frames then reach the compositor without a commit of the page's own frame at
  // every retrace.
  var surface = canvas.transferControlToOffscreen &&
      typeof OffscreenCanvasRenderingContext2D !== 'undefined' ?
      canvas.transferControlToOffscreen() : canvas;
  var context2d = surface.getContext('2d', { alpha: false });
  var image = null;
  var notice = document.getElementById('notice');
  var marker = document.getElementById('marker');
  var title = document.title;

  // What a test (or a curious person) can read of the run: window.vorn.
  var state = window.vorn = {
    retraces: 0,      // the retrace number of the frame shown last
    framesShown: 0,   // frames put on the canvas
    firstFrameAt: null,
    exitCode: null,
    running: false,
    paused: false,
    muted: false,
    audioKind: 'none',  // 'worklet', 'script' or 'none'
    audioLog: [],       // [context seconds, peak] of what the page played, every ~90 ms
    framebuffer: null,  // a function: the 320x200 framebuffer's palette indexes
    // The picture on the canvas: { width, height, data (RGBA) }.
    picture: function () {
      return { width: surface.width, height: surface.height,
               data: context2d.getImageData(0, 0, surface.width, surface.height).data };
    },
    audioTime: function () { return audio.context ? audio.context.currentTime : null; }
  };

  // The clock: milliseconds since the run started, standing still while paused.
  var clockStart = 0;
  var pausedAt = 0;
  function clockMs() {
    return (state.paused ? pausedAt : performance.now()) - clockStart;
  }

  // ---- Keys ---------------------------------------------------------------------------------
  // The PC key (set-1 make code, and whether it is the numeric keypad's) of each physical key.
  // The keypad's Enter and / are grey keys: they send the codes of Enter and / with a prefix.
  var keypad = { Numpad0: 0x52, Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad4: 0x4B,
    Numpad5: 0x4C, Numpad6: 0x4D, Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49,
    NumpadDecimal: 0x53, NumpadMultiply: 0x37, NumpadSubtract: 0x4A, NumpadAdd: 0x4E };
  var scanCodes = { Escape: 0x01, Minus: 0x0C, Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F,
    BracketLeft: 0x1A, BracketRight: 0x1B, Enter: 0x1C, ControlLeft: 0x1D, ControlRight: 0x1D,
    Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2A, Backslash: 0x2B,
    Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36, AltLeft: 0x38, AltRight: 0x38,
    Space: 0x39, CapsLock: 0x3A, NumLock: 0x45, ScrollLock: 0x46, IntlBackslash: 0x56,
    F11: 0x57, F12: 0x58, Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B,
    ArrowRight: 0x4D, End: 0x4F, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
    PrintScreen: 0x37, NumpadEnter: 0x1C, NumpadDivide: 0x35,
    // Pause sends no make code of its own; the prefix of its sequence stands for it.
    Pause: 0xE1 };
  (function () {
    var i;
    var rows = ['QWERTYUIOP', 'ASDFGHJKL', 'ZXCVBNM'];
    var firsts = [0x10, 0x1E, 0x2C];
    for (var r = 0; r < rows.length; r++) {
      for (i = 0; i < rows[r].length; i++) scanCodes['Key' + rows[r][i]] = firsts[r] + i;
    }
    for (i = 1; i <= 9; i++) scanCodes['Digit' + i] = 0x01 + i;
    scanCodes.Digit0 = 0x0B;
    for (i = 1; i <= 10; i++) scanCodes['F' + i] = 0x3A + i;
  })();

  // Presses waiting for the program: [scan, keypad, shift, ctrl, alt, numLock, letter, text].
  var keys = [];

  // The Latin letter ('a'..'z') the layout puts on the key; for a letter key of a layout
  // without Latin letters, the one the US layout has there.
  function latinLetter(e) {
    if (/^[A-Za-z]$/.test(e.key)) return e.key.toLowerCase().charCodeAt(0);
    if (/^Key[A-Z]$/.test(e.code) && Array.from(e.key).length === 1 && e.key.charCodeAt(0) > 0x7F) {
      return e.code.toLowerCase().charCodeAt(3);
    }
    return 0;
  }

  // The page's own keys, which the program never sees.
  function pageKey(e) {
    if (e.altKey && !e.ctrlKey && e.code === 'Enter') {
      toggleFullscreen();
    } else if (e.ctrlKey && !e.altKey && e.code === 'F5') {
      saveScreenshot();
    } else if (e.altKey && !e.ctrlKey && e.code === 'Pause') {
      setPaused(!state.paused);
    } else if (e.ctrlKey && !e.altKey && e.code === 'F8') {
      setMuted(!state.muted);
    } else {
      return false;
    }
    return true;
  }

  function onKeyDown(e) {
    resumeAudio();
    if (pageKey(e)) {
      e.preventDefault();
      return;
    }
    if (!state.running || state.paused) return;
    var pad = Object.prototype.hasOwnProperty.call(keypad, e.code);
    var scan = pad ? keypad[e.code] : scanCodes[e.code];
    if (scan === undefined) return;
    // The character the layout types (the program takes it for a press without Ctrl or Alt).
    var text = Array.from(e.key).length === 1 ? e.key : '';
    keys.push([scan, pad ? 1 : 0, e.shiftKey ? 1 : 0, e.ctrlKey ? 1 : 0, e.altKey ? 1 : 0,
               e.getModifierState('NumLock') ? 1 : 0, latinLetter(e), text]);
    e.preventDefault();
  }

  // ---- The page's own functions -------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  function twoDigits(n) { return (n < 10 ? '0' : '') + n; }

  // A PNG of the picture at its own resolution, downloaded with the date and time in its name.
  function saveScreenshot() {
    var png = surface.convertToBlob ? surface.convertToBlob({ type: 'image/png' }) :
        new Promise(function (resolve) { surface.toBlob(resolve, 'image/png'); });
    png.then(function (blob) {
      var d = new Date();
      var name = 'vorn-' + d.getFullYear() + '-' + twoDigits(d.getMonth() + 1) + '-' +
          twoDigits(d.getDate()) + '-' + twoDigits(d.getHours()) + twoDigits(d.getMinutes()) +
          twoDigits(d.getSeconds()) + '.png';
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
      state.lastScreenshot = name;
    });
  }

  function showMarker() {
    var parts = [];
    if (state.paused) parts.push('paused');
    if (state.muted) parts.push('muted');
    // Sound is let out only after the page's first key or click; the answers in the address
    // type the keys themselves.
    if (state.running && !state.paused && audio.context && audio.context.state === 'suspended') {
      parts.push('click for sound');
    }
    marker.textContent = parts.join(' ');
    document.title = state.paused ? title + ' (paused)' : title;
  }

  // Time, retraces and music stop together.
  function setPaused(paused) {
    if (paused === state.paused || !state.running) return;
    if (paused) {
      pausedAt = performance.now();
      if (audio.context) audio.context.suspend();
    } else {
      clockStart += performance.now() - pausedAt;
      if (audio.context) audio.context.resume();
    }
    state.paused = paused;
    showMarker();
  }

  function setMuted(muted) {
    state.muted = muted;
    if (audio.gain) audio.gain.gain.value = muted ? 0 : 1;
    showMarker();
  }

  // ---- Sound ----------------------------------------------------------------------------------
  // The program mixes in its waits and hands over chunks of interleaved stereo samples, each with
  // the context frame it is to be heard at; the player plays each sample at its frame (late
  // ones are dropped, silence where none has come) and reports the loudest sample it played.
  function makePlayer() {
    return {
      queue: [],
      peak: 0,
      quanta: 0,
      add: function (chunk) { this.queue.push(chunk); },
      clear: function () { this.queue.length = 0; },
      fill: function (left, right, frame) {
        var q = this.queue;
        for (var k = 0; k < left.length; k++) {
          var at = frame + k;
          while (q.length && q[0].start + q[0].data.length / 2 <= at) q.shift();
          var l = 0;
          var r = 0;
          if (q.length && q[0].start <= at) {
            var j = 2 * (at - q[0].start);
            l = q[0].data[j];
            r = q[0].data[j + 1];
          }
          left[k] = l;
          right[k] = r;
          var a = Math.max(Math.abs(l), Math.abs(r));
          if (a > this.peak) this.peak = a;
        }
        this.quanta += left.length;
      },
      // Every 4096 frames: the loudest sample since the last report.
      report: function (frame) {
        if (this.quanta < 4096) return null;
        var peak = this.peak;
        this.peak = 0;
        this.quanta = 0;
        return { frame: frame, peak: peak };
      }
    };
  }

  var workletSource = 'var makePlayer = ' + makePlayer.toString() + ';\n' +
    'class VornOutput extends AudioWorkletProcessor {\n' +
    '  constructor() { super(); var self = this; this.player = makePlayer();\n' +
    '    this.port.onmessage = function (e) {\n' +
    '      if (e.data.clear) self.player.clear(); else self.player.add(e.data); }; }\n' +
    '  process(inputs, outputs) { var out = outputs[0];\n' +
    '    this.player.fill(out[0], out[1] || new Float32Array(out[0].length), currentFrame);\n' +
    '    var r = this.player.report(currentFrame); if (r) this.port.postMessage(r);\n' +
    '    return true; } }\n' +
    'registerProcessor("vorn-output", VornOutput);\n';

  var audio = { context: null, gain: null, node: null, player: null, kind: 'none', rate: 0 };

  function logPeak(r) {
    state.audioLog.push([r.frame / audio.rate, r.peak]);
  }

  function useScriptProcessor() {
    var node = audio.context.createScriptProcessor(2048, 0, 2);
    var player = makePlayer();
    node.onaudioprocess = function (e) {
      var out = e.outputBuffer;
      var frame = Math.round(e.playbackTime * audio.rate);
      player.fill(out.getChannelData(0), out.getChannelData(1), frame);
      var r = player.report(frame);
      if (r) logPeak(r);
    };
    node.connect(audio.gain);
    audio.player = player;
    audio.kind = state.audioKind = 'script';
  }

  function useWorklet() {
    // A page opened from disk has no origin of its own, so the module comes as a data: URL.
    var url = location.protocol === 'file:' ?
        'data:text/javascript;base64,' + btoa(workletSource) :
        URL.createObjectURL(new Blob([workletSource], { type: 'text/javascript' }));
    audio.context.audioWorklet.addModule(url).then(function () {
      var node = new AudioWorkletNode(audio.context, 'vorn-output',
                                      { numberOfInputs: 0, outputChannelCount: [2] });
      node.port.onmessage = function (e) { logPeak(e.data); };
      node.connect(audio.gain);
      audio.node = node;
      audio.kind = state.audioKind = 'worklet';
    }, function () {
      useScriptProcessor();
    });
  }

  // The context is made at the first key (the setup dialogue asks for one), when the browser
  // lets a page make sound.
  function makeAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (audio.context || !Context) return;
    audio.context = new Context();
    audio.rate = audio.context.sampleRate;
    audio.gain = audio.context.createGain();
    audio.gain.gain.value = state.muted ? 0 : 1;
    audio.gain.connect(audio.context.destination);
    audio.context.onstatechange = showMarker;
    if (audio.context.audioWorklet && window.AudioWorkletNode) {
      useWorklet();
    } else {
      useScriptProcessor();
    }
  }

  function resumeAudio() {
    makeAudio();
    if (audio.context && audio.context.state === 'suspended' && !state.paused) {
      audio.context.resume();
    }
  }

  // ---- What the program calls ------------------------------------------------------------------
  var host = {
    clockMs: clockMs,
    // A frame begins: its pixels (RGBA) and the runs of rows that changed in them ([first row,
    // row count, ...]), or no pixels (0) when it shows what the canvas holds.
    present: function (heap, pointer, width, height, retrace, runs) {
      if (pointer && (surface.width !== width || surface.height !== height)) {
        surface.width = width;
        surface.height = height;
        image = null;
        runs = [0, height];
      }
      if (pointer) {
        if (!image) image = context2d.createImageData(width, height);
        for (var r = 0; r < runs.length; r += 2) {
          var from = runs[r] * width * 4;
          var to = from + runs[r + 1] * width * 4;
          image.data.set(heap.subarray(pointer + from, pointer + to), from);
          context2d.putImageData(image, 0, 0, 0, runs[r], width, runs[r + 1]);
        }
      }
      state.retraces = retrace;
      state.framesShown++;
      if (state.firstFrameAt === null) state.firstFrameAt = performance.now();
    },
    started: function (framebuffer) { state.framebuffer = framebuffer; },
    nextKey: function () { return keys.shift(); },
    audioRate: function () {
      makeAudio();
      return audio.rate;
    },
    // The sound's position: the context's frame being heard now (it stands still while the
    // page is paused), or -1 without a context.
    audioFrame: function () {
      if (!audio.context || audio.context.state === 'closed') return -1;
      return Math.round(audio.context.currentTime * audio.rate);
    },
    audioLatencyMs: function () {
      if (!audio.context) return 0;
      return 1000 * ((audio.context.outputLatency || 0) + (audio.context.baseLatency || 0));
    },
    audioWrite: function (samples, start) {
      var data = new Float32Array(samples);
      if (audio.node) {
        audio.node.port.postMessage({ start: start, data: data }, [data.buffer]);
      } else if (audio.player) {
        audio.player.add({ start: start, data: data });
      }
    },
    audioClear: function () {
      if (audio.node) audio.node.port.postMessage({ clear: true });
      if (audio.player) audio.player.clear();
    },
    ended: function (code) {
      state.running = false;
      state.exitCode = code;
      showMarker();
      // A refused option of the address (64) is said as the program said it.
      document.getElementById('exit').textContent =
          code === 64 && lastError ? lastError : 'Exit code ' + code;
      notice.hidden = false;
      document.getElementById('again').focus();
    }
  };

  function fail(message) {
    state.running = false;
    document.getElementById('exit').textContent = message;
    notice.hidden = false;
  }

  // The program's WebAssembly, unpacked from the page once and compiled once for every run.
  var compiled = null;
  function programModule() {
    if (!compiled) {
      var packed = atob(vornProgramWasm);
      var bytes = new Uint8Array(packed.length);
      for (var i = 0; i < packed.length; i++) bytes[i] = packed.charCodeAt(i);
      var unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      compiled = new Response(unpacked).arrayBuffer().then(function (wasm) {
        return WebAssembly.compile(wasm);
      });
    }
    return compiled;
  }

  // The page's options, from its address: #answers=1114 (or 1,1,1,4) answers the setup menus,
  // as --answers does; other parts of the address are the page's.
  function addressArguments() {
    var args = [];
    location.hash.replace(/^#/, '').split('&').forEach(function (part) {
      var equals = part.indexOf('=');
      if (equals < 0 || part.slice(0, equals) !== 'answers') return;
      var value = part.slice(equals + 1);
      try {
        value = decodeURIComponent(value);
      } catch (e) {
        // Left as it stands: the program says what is wrong with it.
      }
      args.push('--answers', value);
    });
    return args;
  }

  // What the program said last on standard error.
  var lastError = '';

  function start() {
    notice.hidden = true;
    keys.length = 0;
    lastError = '';
    state.exitCode = null;
    state.paused = false;
    showMarker();
    clockStart = performance.now();
    state.running = true;
    canvas.focus();
    createVorn({
      host: host,
      instantiateWasm: function (imports, receive) {
        programModule().then(function (module) {
          return WebAssembly.instantiate(module, imports);
        }).then(function (instance) {
          receive(instance);
        }, function (error) {
          fail('The program cannot start: ' + error);
        });
        return {};
      },
      arguments: addressArguments(),
      print: function (text) { console.log(text); },
      printErr: function (text) {
        lastError = text;
        console.error(text);
      },
      onAbort: function (what) { fail('The program stopped: ' + what); }
    });
  }

  window.addEventListener('keydown', onKeyDown);
  // A click lets the sound out without a key for the program (which the answers made needless).
  window.addEventListener('pointerdown', function () { resumeAudio(); });
  document.getElementById('again').addEventListener('click', function () { start(); });

  return { start: start };
})();
