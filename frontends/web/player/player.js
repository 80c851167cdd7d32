// Plays the change stream built into this page: palette, memory and mode
// changes, one frame a retrace at 70.086 frames a second.  No network, no
// libraries: a canvas, the browser's DecompressionStream and this file.
"use strict";
(() => {
  /* player_data.js */
  const kLittleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  const $ = (id) => document.getElementById(id);

  // 6-bit DAC component to 8 bits, so that 63 becomes 255.
  const expand6 = (c) => ((c & 63) << 2) | ((c & 63) >> 4);
  const opaque = kLittleEndian
    ? (r, g, b) => (0xff000000 | (b << 16) | (g << 8) | r) >>> 0
    : (r, g, b) => ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;

  class Damaged extends Error {}

  // How light a frame looks: the summed lightness (2R + 5G + B of the 6-bit
  // DAC) of every 7th dot's colour, a text cell counted by its foreground
  // when it holds a character and by its background when blank.
  function brightness(display) {
    const d = display.dac, mask = display.pelMask;
    const light = (entry) => { const e = 3 * (entry & mask); return 2 * d[e] + 5 * d[e + 1] + d[e + 2]; };
    let sum = 0;
    if (display.mode === kModeGraphics) {
      for (let i = 0; i < kPixels; i += 7) sum += light(display.pixels[i]);
    } else if (display.mode === kModeText) {
      for (let i = 0; i < kCells; ++i) {
        const character = display.text[i] & 0xff, attribute = display.text[i] >> 8;
        const blank = character === 0 || character === 0x20 || character === 0xff;
        sum += light(kTextColourEntry[blank ? (attribute >> 4) & 7 : attribute & 15]);
      }
    }
    return sum;
  }

  // What the adapter holds that the screen shows.
  class Display {
    constructor() {
      this.mode = kModeText;
      this.pelMask = 0xff;
      this.dac = new Uint8Array(768);
      this.pixels = new Uint8Array(kPixels);
      this.text = new Uint16Array(kCells);
    }
    copy() {
      const c = new Display();
      c.assign(this);
      return c;
    }
    assign(other) {
      this.mode = other.mode;
      this.pelMask = other.pelMask;
      this.dac.set(other.dac);
      this.pixels.set(other.pixels);
      this.text.set(other.text);
    }
  }

  // The decoded stream: where each frame's records start, and a copy of the
  // display every `interval` frames so that seeking far costs little.
  class Recording {
    constructor(bytes) {
      this.bytes = bytes;
      if (bytes.length < 5 || String.fromCharCode(...bytes.subarray(0, 4)) !== "VGAW")
        throw new Damaged("it does not start as a recording");
      if (bytes[4] !== kVersion)
        throw new Damaged(`it is version ${bytes[4]} of the format; this player reads version ${kVersion}`);
      const fontEnd = 5 + 256 * kGlyphHeight * 2;
      if (bytes.length < fontEnd) throw new Damaged("its font is cut short");
      this.font = new Uint16Array(256 * kGlyphHeight);
      for (let i = 0; i < this.font.length; ++i) this.font[i] = bytes[5 + 2 * i] | (bytes[6 + 2 * i] << 8);

      this.starts = [];
      for (let at = fontEnd; at < bytes.length; at = this.skip(at)) this.starts.push(at);
      if (this.starts.length === 0) throw new Damaged("it holds no frame");
      this.interval = Math.max(32, Math.ceil(this.starts.length / 256));
      this.saved = [];
      this.display = new Display();
      // The frame the page opens on: where the first fade-in ends, i.e. the
      // first frame that shows anything and that no frame of the next
      // quarter second outshines; the first frame of a black recording.
      const kSettled = Math.round(kRate / 4);
      let candidate = -1, brightest = 0;
      for (let i = 0; i < this.starts.length; ++i) {
        this.apply(i);
        if (i % this.interval === 0) this.saved.push(this.display.copy());
        if (candidate >= 0 && i - candidate > kSettled) continue;
        if (i > 0 && this.bytes[this.starts[i]] === 0x00) continue;  // the frame before again
        const b = brightness(this.display);
        if (b > brightest) {
          brightest = b;
          candidate = i;
        }
      }
      this.representative = Math.max(candidate, 0);
      this.frame = this.starts.length - 1;
    }
    get count() { return this.starts.length; }

    // Makes `display` show frame `index`.
    moveTo(index) {
      if (index === this.frame) return;
      if (index < this.frame || index - this.frame > this.interval) {
        const base = Math.floor(index / this.interval);
        this.display.assign(this.saved[base]);
        this.frame = base * this.interval;
      }
      while (this.frame < index) this.apply(++this.frame);
    }

    // Where the frame starting at `at` ends; checks every record's bounds.
    skip(at) { return this.walk(at, null); }
    apply(index) { this.walk(this.starts[index], this.display); }

    walk(at, display) {
      const b = this.bytes;
      const need = (n) => {
        if (at + n > b.length) throw new Damaged(`it ends inside a frame (byte ${at})`);
      };
      const u16 = (i) => b[i] | (b[i + 1] << 8);
      for (;;) {
        need(1);
        const record = b[at++];
        if (record === 0x00) return at;
        if (record === 0x01 || record === 0x02) {
          need(1);
          if (display && record === 0x01) display.mode = b[at];
          if (display && record === 0x02) display.pelMask = b[at];
          at += 1;
        } else if (record === 0x03) {
          need(2);
          const first = b[at], count = b[at + 1] + 1;
          at += 2;
          if (first + count > 256) throw new Damaged(`palette entries past 255 (byte ${at})`);
          need(3 * count);
          if (display) display.dac.set(b.subarray(at, at + 3 * count), 3 * first);
          at += 3 * count;
        } else if (record === 0x04 || record === 0x05) {
          need(4);
          const first = u16(at), count = u16(at + 2);
          at += 4;
          const text = record === 0x05;
          if (first + count > (text ? kCells : kPixels)) throw new Damaged(`memory past the screen (byte ${at})`);
          need(text ? 2 * count : count);
          if (display && text) {
            for (let i = 0; i < count; ++i) display.text[first + i] = u16(at + 2 * i);
          } else if (display) {
            const pixels = display.pixels;  // differences from what was there
            for (let i = 0; i < count; ++i) pixels[first + i] += b[at + i];
          }
          at += text ? 2 * count : count;
        } else if (record === 0x06) {
          need(2 + kPixels);
          const shift = u16(at);
          at += 2;
          if (display) {
            // Ascending, every byte read from further on is still the old one.
            const pixels = display.pixels;
            for (let i = 0; i < kPixels; ++i) pixels[i] = (i + shift < kPixels ? pixels[i + shift] : 0) + b[at + i];
          }
          at += kPixels;
        } else {
          throw new Damaged(`unknown record ${record} (byte ${at - 1})`);
        }
      }
    }
  }

  // Where the picture goes on the canvas: 4:3, centred, first enlarged by
  // whole factors (crisp blocks), only the remaining fraction smoothed.
  function fit(w, h, pictureW, pictureH) {
    let tw, th;
    if (w * 3 <= h * 4) {
      tw = w;
      th = Math.floor((w * 3) / 4);
    } else {
      th = h;
      tw = Math.floor((h * 4) / 3);
    }
    tw = Math.max(tw, 1);
    th = Math.max(th, 1);
    return {
      x: Math.floor((w - tw) / 2), y: Math.floor((h - th) / 2), w: tw, h: th,
      nearestW: pictureW * Math.max(1, Math.floor(tw / pictureW)),
      nearestH: pictureH * Math.max(1, Math.floor(th / pictureH)),
    };
  }

  class Screen {
    constructor(canvas, font) {
      this.canvas = canvas;
      this.context = canvas.getContext("2d");
      this.font = font;
      this.source = document.createElement("canvas");
      this.enlarged = document.createElement("canvas");
      this.crt = false;
    }

    // The frame at its own size: 320x200 through the palette, or the text
    // screen at 720x400; any other mode shows black.
    picture(display) {
      const text = display.mode === kModeText;
      const w = text ? kTextWidth : kWidth, h = text ? kTextHeight : kHeight;
      if (this.source.width !== w || this.source.height !== h) {
        this.source.width = w;
        this.source.height = h;
        this.sourceContext = this.source.getContext("2d", { willReadFrequently: true });
      }
      const image = this.sourceContext.createImageData(w, h);
      const out = new Uint32Array(image.data.buffer);
      if (text) {
        this.drawText(display, out);
      } else if (display.mode === kModeGraphics) {
        const palette = new Uint32Array(256);
        for (let i = 0; i < 256; ++i) {
          const d = display.dac;
          palette[i] = opaque(expand6(d[3 * i]), expand6(d[3 * i + 1]), expand6(d[3 * i + 2]));
        }
        const mask = display.pelMask, pixels = display.pixels;
        for (let i = 0; i < kPixels; ++i) out[i] = palette[pixels[i] & mask];
      } else {
        out.fill(opaque(0, 0, 0));
      }
      this.sourceContext.putImageData(image, 0, 0);
    }

    // 9x16 cells; attribute bits 0-3 the foreground, 4-6 the background, the
    // blink bit shown steadily; characters C0-DF repeat their eighth column
    // into the ninth so that line drawings join up.
    drawText(display, out) {
      const colour = kTextColourEntry.map((entry) => {
        const e = entry & display.pelMask, d = display.dac;
        return opaque(expand6(d[3 * e]), expand6(d[3 * e + 1]), expand6(d[3 * e + 2]));
      });
      for (let cell = 0; cell < kCells; ++cell) {
        const character = display.text[cell] & 0xff, attribute = display.text[cell] >> 8;
        const fg = colour[attribute & 0x0f], bg = colour[(attribute >> 4) & 0x07];
        const joins = character >= 0xc0 && character <= 0xdf;
        const origin = Math.floor(cell / 80) * kGlyphHeight * kTextWidth + (cell % 80) * kGlyphWidth;
        for (let row = 0; row < kGlyphHeight; ++row) {
          let dots = this.font[character * kGlyphHeight + row];
          if (joins && (dots & 2)) dots |= 1;
          const line = origin + row * kTextWidth;
          for (let x = 0; x < kGlyphWidth; ++x) out[line + x] = (dots >> (kGlyphWidth - 1 - x)) & 1 ? fg : bg;
        }
      }
    }

    // The picture scaled onto the canvas, in device pixels.
    present() {
      const ratio = window.devicePixelRatio || 1;
      const w = Math.max(1, Math.round(this.canvas.clientWidth * ratio));
      const h = Math.max(1, Math.round(this.canvas.clientHeight * ratio));
      if (this.canvas.width !== w || this.canvas.height !== h) {
        this.canvas.width = w;
        this.canvas.height = h;
      }
      const c = this.context, pw = this.source.width, ph = this.source.height;
      const t = fit(w, h, pw, ph);
      c.fillStyle = "#000";
      c.fillRect(0, 0, w, h);
      if (t.nearestW === t.w && t.nearestH === t.h) {
        c.imageSmoothingEnabled = false;
        c.drawImage(this.source, t.x, t.y, t.w, t.h);
      } else {
        if (this.enlarged.width !== t.nearestW || this.enlarged.height !== t.nearestH) {
          this.enlarged.width = t.nearestW;
          this.enlarged.height = t.nearestH;
        }
        const e = this.enlarged.getContext("2d");
        e.imageSmoothingEnabled = false;
        e.drawImage(this.source, 0, 0, t.nearestW, t.nearestH);
        c.imageSmoothingEnabled = true;
        c.imageSmoothingQuality = "low";  // linear
        c.drawImage(this.enlarged, t.x, t.y, t.w, t.h);
      }
      if (this.crt) this.scanlines(t, ph);
    }

    // Darkens the lower part of every source line, as the gaps between a
    // CRT's beam lines; only where lines are at least 3 dots tall.
    scanlines(t, lines) {
      if (t.h < 3 * lines) return;
      const c = this.context;
      c.fillStyle = "rgba(0, 0, 0, 0.43)";
      for (let line = 0; line < lines; ++line) {
        const top = t.y + Math.floor((line * t.h) / lines);
        const bottom = t.y + Math.floor(((line + 1) * t.h) / lines);
        const gap = Math.max(1, Math.floor((bottom - top) / 3));
        c.fillRect(t.x, bottom - gap, t.w, gap);
      }
    }

    // The source canvas's pixels as base64 RGB, rows top first.
    rgb() {
      const { width, height } = this.source;
      const rgba = this.sourceContext.getImageData(0, 0, width, height).data;
      let binary = "";
      const chunk = new Uint8Array(3 * 4096);
      for (let p = 0; p < width * height; p += 4096) {
        const n = Math.min(4096, width * height - p);
        for (let i = 0; i < n; ++i) {
          chunk[3 * i] = rgba[4 * (p + i)];
          chunk[3 * i + 1] = rgba[4 * (p + i) + 1];
          chunk[3 * i + 2] = rgba[4 * (p + i) + 2];
        }
        binary += String.fromCharCode.apply(null, chunk.subarray(0, 3 * n));
      }
      return { width, height, rgb: btoa(binary) };
    }
  }

  class Player {
    constructor(recording, screen) {
      this.recording = recording;
      this.screen = screen;
      this.last = recording.count - 1;
      this.shown = -1;
      this.playing = false;
      this.startedAt = null;  // requestAnimationFrame time when the start frame showed
      this.startFrame = 0;
      this.endedAt = null;  // ... and when playing reached the last frame
      this.tick = this.tick.bind(this);
      this.request = 0;  // the pending animation frame, while playing
      this.speed = 1;
      this.loop = false;
      this.opened = true;  // still on the frame the page opened on, untouched
      this.show(recording.representative);
    }

    show(index) {
      index = Math.min(Math.max(0, Math.trunc(index) || 0), this.last);
      if (index === this.shown) return;
      this.recording.moveTo(index);
      this.screen.picture(this.recording.display);
      this.screen.present();
      this.shown = index;
      $("position").value = index;
      const seconds = (index / kRate).toFixed(2);
      $("counter").textContent = `frame ${index + 1} of ${this.last + 1} (${seconds} s)`;
    }

    // Leaves the frame the page opened on, and the big play button with it.
    leaveOpening() {
      this.opened = false;
      $("start").hidden = true;
    }
    seek(index) {
      this.leaveOpening();
      this.show(index);
      if (this.playing) this.restartClock();
    }
    step(by) {
      this.pause();
      this.leaveOpening();
      this.show(this.shown + by);
    }

    play() {
      if (this.playing) return;
      // Played from the start, not from the frame the page opened on.
      if (this.opened || this.shown === this.last) this.show(0);
      this.leaveOpening();
      this.playing = true;
      this.endedAt = null;
      this.restartClock();
      $("play").textContent = "Pause";
      this.request = requestAnimationFrame(this.tick);
    }
    pause() {
      cancelAnimationFrame(this.request);
      this.playing = false;
      $("play").textContent = "Play";
    }
    toggle() { this.playing ? this.pause() : this.play(); }
    setSpeed(speed) {
      this.speed = speed;
      if (this.playing) this.restartClock();
    }
    restartClock() {
      this.startedAt = null;
      this.startFrame = this.shown;
    }

    // Shows the frame whose retrace time (at the chosen speed) has been
    // reached; frames in between are skipped evenly.  Looping, the last
    // frame is followed by the first.
    tick(now) {
      if (!this.playing) return;
      if (this.startedAt === null) this.startedAt = now;
      const due = this.startFrame + Math.floor(((now - this.startedAt) * kRate * this.speed) / 1000);
      this.show(due);
      if (due >= this.last) {
        this.endedAt = now;
        if (!this.loop) {
          this.pause();
          return;
        }
        this.startedAt = now;
        this.startFrame = 0;
      }
      this.request = requestAnimationFrame(this.tick);
    }
  }

  function bytesOf(base64) {
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // Data that is no base64, no deflate stream, cut short or nothing at all:
  // the browser's words for these ("Failed to fetch") tell nothing.
  async function unpack() {
    try {
      const packed = bytesOf($("stream").textContent.trim());
      const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate"));
      return new Uint8Array(await new Response(unpacked).arrayBuffer());
    } catch {
      throw new Damaged("its data cannot be unpacked");
    }
  }

  function connect(player) {
    const position = $("position");
    position.max = player.last;
    // Set when the frame was first shown, the value was held to the old maximum.
    position.value = player.shown;
    for (const id of ["play", "back", "forward", "position"]) $(id).disabled = false;
    $("start").hidden = false;
    // Buttons take no focus, so space and the arrows always mean the player's keys.
    for (const id of ["start", "play", "back", "forward", "fullscreen"])
      $(id).addEventListener("mousedown", (e) => e.preventDefault());
    $("start").addEventListener("click", () => player.play());
    $("play").addEventListener("click", () => player.toggle());
    // The picture and its controls fill the screen, and go back: by F, the
    // button or a double click on the picture.
    const fullscreen = () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else document.querySelector("main").requestFullscreen().catch(() => {});
    };
    $("fullscreen").addEventListener("click", fullscreen);
    $("screen").addEventListener("dblclick", fullscreen);
    $("speed").addEventListener("change", (e) => player.setSpeed(Number(e.target.value)));
    $("loop").addEventListener("change", (e) => { player.loop = e.target.checked; });
    $("back").addEventListener("click", () => player.step(-1));
    $("forward").addEventListener("click", () => player.step(1));
    position.addEventListener("input", () => player.seek(Number(position.value)));
    $("crt").addEventListener("change", (e) => {
      player.screen.crt = e.target.checked;
      player.screen.present();
    });
    window.addEventListener("keydown", (e) => {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      const action = {
        " ": () => player.toggle(),
        ArrowLeft: () => player.step(-1),
        ArrowRight: () => player.step(1),
        Home: () => player.seek(0),
        End: () => player.seek(player.last),
        f: fullscreen,
        l: () => $("loop").click(),
      }[e.key.length === 1 ? e.key.toLowerCase() : e.key];
      if (!action) return;
      e.preventDefault();
      action();
    });
    new ResizeObserver(() => player.screen.present()).observe(player.screen.canvas);
  }

  function fail(text) {
    const message = $("message");
    message.textContent = text;
    message.hidden = false;
    throw new Error(text);
  }

  async function start() {
    if (typeof DecompressionStream === "undefined")
      fail("This browser cannot play the recording: it has no DecompressionStream, which " +
           "unpacks it. Current versions of Chrome, Edge, Firefox and Safari have it.");
    let recording;
    try {
      recording = new Recording(await unpack());
    } catch (e) {
      fail(e instanceof Damaged ? `This page's recording is damaged: ${e.message}.`
                                : `This page's recording cannot be unpacked: ${e.message}`);
    }
    const player = new Player(recording, new Screen($("display"), recording.font));
    connect(player);
    return player;
  }

  // A page without a recording (the live page) draws its own frames with
  // this screen, and reads the recordings it makes to save them otherwise.
  if (!$("stream")) {
    window.vgaScreen = { Screen, Display, Recording };
    return;
  }

  // For tests and scripts: await vgaPlayer.ready, then seek(index) (0 for
  // the first frame) and read the frame back with pixels().
  const ready = start();
  ready.catch(() => {});
  window.vgaPlayer = {
    ready: ready.then(() => undefined),
    get frames() { return ready.then((p) => p.last + 1); },
    seek: async (index) => (await ready).seek(index),
    play: async () => (await ready).play(),
    pause: async () => (await ready).pause(),
    pixels: async () => (await ready).screen.rgb(),
    state: async () => {
      const p = await ready;
      return { frame: p.shown, frames: p.last + 1, playing: p.playing, startedAt: p.startedAt,
               startFrame: p.startFrame, endedAt: p.endedAt };
    },
  };
})();
