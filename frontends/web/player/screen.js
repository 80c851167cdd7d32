// The screen both web pages draw on: what the adapter shows (Display) drawn
// at its own size and scaled sharply to 4:3 onto a canvas (Screen), where
// fit() places it as the monitor's display_layout does, with the same CRT
// lines; and the reader of the change stream (Recording), with which the
// player plays a recording and the live page replays its own to save it.
// The constants come from the C++ at build time.
"use strict";
const vgaScreen = (() => {
  /* player_data.js */
  const kLittleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  // 6-bit DAC component to 8 bits, so that 63 becomes 255.
  const expand6 = (c) => ((c & 63) << 2) | ((c & 63) >> 4);
  const opaque = kLittleEndian
    ? (r, g, b) => (0xff000000 | (b << 16) | (g << 8) | r) >>> 0
    : (r, g, b) => ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;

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

  // The CRT look: the lower third (at least one dot) of every source line of
  // the target darkened, as the gaps between a CRT's beam lines; none where
  // lines are under 3 dots tall.  Rows from the target's top.
  function scanlineGaps(target, lines) {
    if (target.h < 3 * lines) return [];
    const gaps = [];
    for (let line = 0; line < lines; ++line) {
      const top = Math.floor((line * target.h) / lines);
      const bottom = Math.floor(((line + 1) * target.h) / lines);
      const gap = Math.max(1, Math.floor((bottom - top) / 3));
      gaps.push({ top: bottom - gap, height: gap });
    }
    return gaps;
  }

  class Screen {
    constructor(canvas, font) {
      this.canvas = canvas;
      this.context = canvas.getContext("2d");
      this.font = font;
      this.source = document.createElement("canvas");
      this.enlarged = document.createElement("canvas");
      this.crt = false;
      this.layout = null;  // where present() put the picture last
      this.crtNoteShown = "";
      this.onCrtNote = null;  // told the CRT note (crtNote()) whenever it changes
    }

    // Why the CRT lines do not show, when they are asked for and the
    // picture is too small for three device pixels a line; "" otherwise.
    crtNote() {
      const tall = 3 * this.source.height;
      if (!this.crt || !this.layout || this.layout.h >= tall) return "";
      const ratio = window.devicePixelRatio || 1;
      return `CRT lines show when the picture is ${Math.ceil(tall / ratio)} pixels tall or more: ` +
             "a larger window, or fullscreen";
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
      if (this.crt) {
        c.fillStyle = `rgba(0, 0, 0, ${kScanlineShade / 256})`;
        for (const gap of scanlineGaps(t, ph)) c.fillRect(t.x, t.y + gap.top, t.w, gap.height);
      }
      this.layout = t;
      const note = this.crtNote();
      if (note !== this.crtNoteShown) {
        this.crtNoteShown = note;
        if (this.onCrtNote) this.onCrtNote(note);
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

  return { kRate, kWidth, kHeight, kPixels, kCells, kGlyphWidth, kGlyphHeight, kTextWidth, kTextHeight,
           kVersion, kModeGraphics, kModeText, kTextColourEntry, kScanlineShade, Display, Screen, fit, scanlineGaps,
           Damaged, Recording };
})();
