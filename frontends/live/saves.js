// What the live page saves besides its recording page: the recording as a
// GIF, an APNG or a WebM video, and the screen as a PNG, all at 4:3
// (320*scale x 240*scale).  The GIF is the host's, made of its recording as
// `vga run --record x.gif --scale N` makes it.  For the others the
// recording's change stream is replayed by the player's own reader into the
// host module, which draws each frame at 4:3 exactly as a PNG folder's
// frames at that scale are drawn.  PNG and APNG are written here, deflated
// by the browser; the WebM is encoded by the browser (WebCodecs) and muxed
// by the bundled library.
"use strict";
const VgaSaves = (() => {
  // The display a frame shows, into the host's work frame.
  function putWork(host, display) {
    host._vga_work_mode(display.mode, display.pelMask);
    host.HEAPU8.set(display.dac, host._vga_work_dac());
    host.HEAPU8.set(display.pixels, host._vga_work_pixels());
    new Uint16Array(host.HEAPU8.buffer, host._vga_work_text(), display.text.length).set(display.text);
  }

  // The work frame at 4:3: {width, height, xrgb} (a view into the host's
  // memory, valid until the host next runs).
  function workPicture(host, scale) {
    const at = host._vga_work_picture(scale);
    if (!at) throw new Error(`no such size: scale ${scale}`);
    const width = 320 * scale, height = 240 * scale;
    return {width, height, xrgb: new Uint32Array(host.HEAPU8.buffer, at, width * height)};
  }

  // How long a save works before it lets the page draw and says how far it is.
  const kBreathMs = 200;

  // Resolves once the page has drawn again; at once when it is not shown
  // (where the browser would not draw it).
  const drawn = () => new Promise((resolve) => {
    if (document.visibilityState !== "visible") return resolve();
    requestAnimationFrame(() => setTimeout(resolve, 0));
  });

  // Calls `each(index)` with the work frame showing each frame of the stream
  // in turn, and awaits what it returns; now and then tells `progress(done,
  // count)` and lets the page draw.  Resolves to the frame count.
  async function replay(host, stream, each, progress = () => {}) {
    const recording = new vgaScreen.Recording(stream);
    let breath = performance.now();
    for (let i = 0; i < recording.count; ++i) {
      if (performance.now() - breath > kBreathMs) {
        progress(i, recording.count);
        await drawn();
        breath = performance.now();
      }
      recording.moveTo(i);
      putWork(host, recording.display);
      await each(i, recording.count);
    }
    return recording.count;
  }

  // When retrace `index` begins, in microseconds from the first.
  const microseconds = (index, milliHertz) => Math.round((index * 1e9) / milliHertz);

  // The GIF, which the host makes of its own recording.
  function gif(host, scale) {
    if (!(scale >= 1 && scale <= host._vga_largest_scale())) throw new Error(`no such size: scale ${scale}`);
    const size = host._malloc(4);
    try {
      const at = host._vga_recording_gif(size, scale);
      const bytes = host.HEAPU8.slice(at, at + host.HEAPU32[size >> 2]);
      if (bytes.length === 0) throw new Error("nothing to save yet: run a program first");
      return bytes;
    } finally {
      host._free(size);
    }
  }

  // PNG's pieces: CRC-32, chunks, and zlib data from the browser.
  const kCrcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  class ChunkWriter {
    constructor() {
      this.parts = [new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])];
    }
    // `fields`: big-endian numbers as [value, bytes] pairs, then `data`.
    chunk(type, fields, data = new Uint8Array(0)) {
      const head = fields.reduce((n, [, bytes]) => n + bytes, 0);
      const body = new Uint8Array(4 + head + data.length);
      for (let i = 0; i < 4; ++i) body[i] = type.charCodeAt(i);
      let at = 4;
      for (const [value, bytes] of fields) {
        for (let i = bytes - 1; i >= 0; --i) body[at++] = Math.floor(value / 2 ** (8 * i)) & 0xff;
      }
      body.set(data, at);
      const out = new Uint8Array(8 + body.length);
      const view = new DataView(out.buffer);
      view.setUint32(0, data.length + head);
      out.set(body, 4);
      view.setUint32(4 + body.length, crc32(body));
      this.parts.push(out);
    }
    bytes() {
      const out = new Uint8Array(this.parts.reduce((n, p) => n + p.length, 0));
      let at = 0;
      for (const p of this.parts) {
        out.set(p, at);
        at += p.length;
      }
      return out;
    }
  }

  const deflate = async (bytes) => new Uint8Array(await new Response(
    new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"))).arrayBuffer());

  // A rectangle of 8-bit RGB rows, each filtered as "up" (the first as
  // none), which makes repeated rows nearly free, then deflated.
  function rgbRows(picture, {x, y, w, h}) {
    const out = new Uint8Array(h * (1 + 3 * w));
    let at = 0;
    for (let r = 0; r < h; ++r) {
      out[at++] = r === 0 ? 0 : 2;
      const row = (y + r) * picture.width + x, above = row - picture.width;
      for (let c = 0; c < w; ++c) {
        const p = picture.xrgb[row + c], q = r === 0 ? 0 : picture.xrgb[above + c];
        out[at++] = ((p >>> 16) - (q >>> 16)) & 0xff;
        out[at++] = ((p >>> 8) - (q >>> 8)) & 0xff;
        out[at++] = (p - q) & 0xff;
      }
    }
    return out;
  }

  const header = (writer, picture) =>
    writer.chunk("IHDR", [[picture.width, 4], [picture.height, 4], [8, 1], [2, 1], [0, 1], [0, 1], [0, 1]]);

  async function png(host, display, scale) {
    putWork(host, display);
    const picture = workPicture(host, scale);
    const writer = new ChunkWriter();
    header(writer, picture);
    writer.chunk("IDAT", [], await deflate(rgbRows(picture, {x: 0, y: 0, w: picture.width, h: picture.height})));
    writer.chunk("IEND", []);
    return writer.bytes();
  }

  // Where `now` differs from `before`: the smallest rectangle, or a single
  // dot when nothing changed (every retrace is a frame of its own).
  function changed(before, now, width, height) {
    let top = height, bottom = -1, left = width, right = -1;
    for (let y = 0; y < height; ++y) {
      const row = y * width;
      let first = -1, last = -1;
      for (let x = 0; x < width; ++x) {
        if (before[row + x] !== now[row + x]) {
          if (first < 0) first = x;
          last = x;
        }
      }
      if (first < 0) continue;
      top = Math.min(top, y);
      bottom = y;
      left = Math.min(left, first);
      right = Math.max(right, last);
    }
    if (bottom < 0) return {x: 0, y: 0, w: 1, h: 1};
    return {x: left, y: top, w: right - left + 1, h: bottom - top + 1};
  }

  // Every retrace a frame, each shown the whole milliseconds browsers count
  // (14 or 15, the host's rule, as vga run's APNG has them), in full colour
  // so that palette effects keep every colour; after the first, only the
  // changed rectangle.
  async function apng(host, stream, scale, progress) {
    const writer = new ChunkWriter();
    const frames = [];
    let before = null, sequence = 0;
    const count = await replay(host, stream, async (index) => {
      const picture = workPicture(host, scale);
      if (index === 0) header(writer, picture);
      const area = before ? changed(before, picture.xrgb, picture.width, picture.height)
                          : {x: 0, y: 0, w: picture.width, h: picture.height};
      const rows = rgbRows(picture, area);
      before = picture.xrgb.slice();
      // dispose none, blend source: the rectangle replaces what was there.
      frames.push({control: [[area.w, 4], [area.h, 4], [area.x, 4], [area.y, 4], [host._vga_frame_delay_ms(index), 2], [1000, 2], [0, 1], [0, 1]],
                   data: await deflate(rows)});
    }, progress);
    writer.chunk("acTL", [[count, 4], [0, 4]]);
    frames.forEach(({control, data}, index) => {
      writer.chunk("fcTL", [[sequence++, 4], ...control]);
      if (index === 0) writer.chunk("IDAT", [], data);
      else writer.chunk("fdAT", [[sequence++, 4]], data);
    });
    writer.chunk("IEND", []);
    return writer.bytes();
  }

  // The WebM: VP9 from the browser's encoder (VP8 where it has no VP9,
  // which keeps pixel art less well) at the retrace rate, each frame's time
  // its retrace's, muxed by the bundled library.
  async function webm(host, stream, scale, progress) {
    if (typeof VideoEncoder === "undefined" || typeof VideoFrame === "undefined")
      throw new Error("this browser cannot make a WebM: it has no WebCodecs video encoder " +
                      "(VideoEncoder); current Chrome and Edge have one. The APNG keeps every frame too.");
    const milliHertz = host._vga_retrace_millihertz();
    const width = 320 * scale, height = 240 * scale;
    let config = null, codec = null;
    for (const [name, string] of [["vp9", "vp09.00.50.08"], ["vp8", "vp8"]]) {
      const wanted = {codec: string, width, height, bitrate: 2e6 * scale * scale,
                      framerate: milliHertz / 1000, latencyMode: "quality"};
      if ((await VideoEncoder.isConfigSupported(wanted)).supported) {
        [config, codec] = [wanted, name];
        break;
      }
    }
    if (!config) throw new Error(`this browser's video encoder makes neither VP9 nor VP8 at ${width}x${height}`);
    const output = new vgaMedia.Output({format: new vgaMedia.WebMOutputFormat(), target: new vgaMedia.BufferTarget()});
    const source = new vgaMedia.EncodedVideoPacketSource(codec);
    output.addVideoTrack(source, {frameRate: milliHertz / 1000});
    await output.start();
    let muxed = Promise.resolve(), failure = null, wake = () => {};
    const encoder = new VideoEncoder({
      output: (chunk, meta) => {
        muxed = muxed.then(() => source.add(vgaMedia.EncodedPacket.fromEncodedChunk(chunk), meta));
      },
      error: (e) => {
        failure = e;
        wake();
      },
    });
    encoder.addEventListener("dequeue", () => wake());
    encoder.configure(config);
    const kKeyEvery = 2 * 70;  // about two seconds
    try {
      await replay(host, stream, async (index) => {
        if (failure) throw failure;
        const picture = workPicture(host, scale);
        const timestamp = microseconds(index, milliHertz);
        const frame = new VideoFrame(picture.xrgb.slice(), {
          format: "BGRX", codedWidth: width, codedHeight: height, timestamp,
          duration: microseconds(index + 1, milliHertz) - timestamp,
        });
        encoder.encode(frame, {keyFrame: index % kKeyEvery === 0});
        frame.close();
        // Holds the replay back while the encoder is behind (until it
        // takes a frame, or fails).
        while (encoder.encodeQueueSize > 4 && !failure) await new Promise((resolve) => { wake = resolve; });
      }, progress);
      await encoder.flush();
    } finally {
      if (encoder.state !== "closed") encoder.close();
    }
    if (failure) throw failure;
    await muxed;
    await output.finalize();
    return new Uint8Array(output.target.buffer);
  }

  return {gif, png, apng, webm};
})();
