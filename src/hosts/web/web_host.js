// SPDX-License-Identifier: GPL-2.0-or-later
// The web host's calls into the page (page.js's `host`, handed in as Module.host).
mergeInto(LibraryManager.library, {
  PageClockMs: function () {
    return Module['host'].clockMs();
  },
  PageStarted: function (framebuffer) {
    Module['host'].started(function () {
      return HEAPU8.slice(framebuffer, framebuffer + 64000);
    });
  },
  // A frame: its RGBA pixels and the runs of rows that changed (first row, row count), or no
  // pixels (0) when nothing changed.
  PagePresent: function (pixels, width, height, retrace, runs, run_count) {
    var rows = [];
    for (var i = 0; i < 2 * run_count; i++) rows.push(HEAP32[(runs >> 2) + i]);
    Module['host'].present(HEAPU8, pixels, width, height, retrace, rows);
  },
  // The next key pressed, if any: its fields in `fields` (scan, keypad, shift, ctrl, alt, num
  // lock, letter) and the character the layout types, as UTF-8, in `text`.
  PageNextKey: function (fields, text, text_size) {
    var key = Module['host'].nextKey();
    if (!key) return 0;
    for (var i = 0; i < 7; i++) HEAP32[(fields >> 2) + i] = key[i];
    stringToUTF8(key[7], text, text_size);
    return 1;
  },
  PageAudioRate: function () {
    return Module['host'].audioRate();
  },
  PageAudioFrame: function () {
    return Module['host'].audioFrame();
  },
  PageAudioLatencyMs: function () {
    return Module['host'].audioLatencyMs();
  },
  PageAudioWrite: function (samples, frames, start) {
    Module['host'].audioWrite(HEAPF32.subarray(samples >> 2, (samples >> 2) + 2 * frames), start);
  },
  PageAudioClear: function () {
    Module['host'].audioClear();
  },
  PageEnded: function (code) {
    Module['host'].ended(code);
  },
});
