// What the live page saves besides its recording page: the recording as a
// GIF, an APNG or a WebM video, and the screen as a PNG, all at 4:3
// (320*scale x 240*scale).  The GIF is the host's, made of its recording as
// `vga run --record x.gif --scale N` makes it.  For the others the
// recording's change stream is replayed by the player's own reader into the
// host module, which draws each frame at 4:3 exactly as a PNG folder's
// frames at that scale are drawn; the host writes the PNG and the APNG as
// vga run does, the WebM is encoded by the browser (WebCodecs) and muxed by
// the bundled library.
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

  // The `size` bytes the host made at `at` (its length at `size`), copied out of its memory.
  const hostBytes = (host, at, size) => host.HEAPU8.slice(at, at + host.HEAPU32[size >> 2]);

  // The GIF, which the host makes of its own recording.
  function gif(host, scale) {
    if (!(scale >= 1 && scale <= host._vga_largest_scale())) throw new Error(`no such size: scale ${scale}`);
    const size = host._malloc(4);
    try {
      const bytes = hostBytes(host, host._vga_recording_gif(size, scale), size);
      if (bytes.length === 0) throw new Error("nothing to save yet: run a program first");
      return bytes;
    } finally {
      host._free(size);
    }
  }

  // The screen as `vga run --record x.png --scale N` writes it, by the host.
  // The browser's deflate (a zlib stream), which the host's PNG writer
  // leaves to it.
  const deflate = async (bytes) => new Uint8Array(await new Response(
    new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"))).arrayBuffer());

  // Hands `bytes` to the host function `put(at, length, ...rest)` in the
  // host's memory, returning what it returns.
  function handOver(host, bytes, put, ...rest) {
    const at = host._malloc(Math.max(bytes.length, 1));
    try {
      host.HEAPU8.set(bytes, at);
      return put(at, bytes.length, ...rest);
    } finally {
      host._free(at);
    }
  }

  // The PNG `vga run --record x.png --scale N` writes, of the screen.
  async function png(host, display, scale) {
    putWork(host, display);
    const size = host._malloc(4);
    try {
      const rows = host._vga_work_png_rows(scale, size);
      if (!rows) throw new Error(`no such size: scale ${scale}`);
      const packed = await deflate(hostBytes(host, rows, size));
      return hostBytes(host, handOver(host, packed, host._vga_png_from, size), size);
    } finally {
      host._free(size);
    }
  }

  // The APNG `vga run --record x.apng --scale N` writes, which the host
  // makes a frame at a time as the replay shows each.
  async function apng(host, stream, scale, progress) {
    if (!host._vga_apng_start(scale)) throw new Error(`no such size: scale ${scale}`);
    const size = host._malloc(4);
    try {
      await replay(host, stream, async () => {
        const packed = await deflate(hostBytes(host, host._vga_apng_rows(size), size));
        handOver(host, packed, host._vga_apng_put);
      }, progress);
      return hostBytes(host, host._vga_apng_end(size), size);
    } finally {
      host._free(size);
    }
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

  return {gif, png, apng, webm, deflate, handOver};
})();
