// The live page: window.vgaLive for scripts and tests, and the controls
// around it.  Everything it needs is in the page: the modules' code above,
// their WebAssembly and the samples in the data blocks below the controls.
"use strict";
(() => {
  // Every program module in the page: getpic and EmberOut, the examples,
  // and whatever `vga cc --web` put beside them.
  const kPrograms = Object.keys(vgaModules).filter((name) => name !== "page_host");
  // The programs that take the chosen picture as their first word.
  const kPictureTakers = ["getpic", "getpic-blank", "EmberOut"];
  const $ = (id) => document.getElementById(id);
  const { kRate, kModeGraphics } = vgaScreen;

  function bytesOf(element) {
    const text = atob(element.textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // A factory for fresh instances of a module whose code is compiled once.
  function factoryOf(name, compiled) {
    return (options) => vgaModules[name]({
      ...options,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance));
        return {};
      },
    });
  }

  // The screen is the recording player's (screen.js): the same drawing,
  // the same sharp 4:3 scaling, the same CRT lines.
  let core = null, screen = null;
  const display = new vgaScreen.Display();

  function draw() {
    const host = core.host, heap = host.HEAPU8;
    display.mode = host._vga_shown_mode();
    display.pelMask = host._vga_shown_pel_mask();
    const dac = host._vga_shown_dac(), pixels = host._vga_shown_pixels(), text = host._vga_shown_text();
    display.dac.set(heap.subarray(dac, dac + display.dac.length));
    display.pixels.set(heap.subarray(pixels, pixels + display.pixels.length));
    display.text.set(new Uint16Array(heap.buffer, text, display.text.length));
    screen.picture(display);
    screen.present();
    showLength();
  }

  // A picture file's own picture, as getpic shows it, on the screen without
  // touching the card or the recording: the page's first sight, and a
  // picture just chosen.
  function preview(bytes) {
    display.mode = kModeGraphics;
    display.pelMask = 0xff;
    for (let i = 0; i < display.dac.length; ++i) display.dac[i] = bytes[kPictureHeader + i] >> 2;
    display.pixels.set(bytes.subarray(kPictureHeader + display.dac.length, kPictureBytes));
    screen.picture(display);
    screen.present();
  }

  // The recording's length, at most a few times a second while a run goes.
  let lengthShownAt = -Infinity;
  function showLength(now = false) {
    const t = performance.now();
    if (!now && t - lengthShownAt < 250) return;
    lengthShownAt = t;
    const frames = core.host._vga_recording_frames();
    $("length").textContent = frames === 0 ? "nothing recorded yet"
      : `${frames} frame${frames === 1 ? "" : "s"} (${(frames / kRate).toFixed(2)} s at 70.086 frames a second)`;
  }

  async function start() {
    const compiled = {};
    await Promise.all(["page_host", ...kPrograms].map(async (name) => {
      compiled[name] = await WebAssembly.compile(bytesOf($("wasm-" + name)));
    }));
    const host = await factoryOf("page_host", compiled.page_host)({});
    const programs = {};
    for (const name of kPrograms) programs[name] = factoryOf(name, compiled[name]);
    const font = host._vga_font();
    screen = new vgaScreen.Screen($("display"), new Uint16Array(host.HEAPU8.buffer, font, 256 * 16).slice());
    core = new VgaLiveCore(host, programs, draw);
    VgaLiveKeys.attach($("screen"), core);
    for (const block of document.querySelectorAll("script.sample")) core.putFile(block.dataset.name, bytesOf(block));
    host._vga_show_display();
    screen.onCrtNote = (note) => { $("crt-note").textContent = note; };
    showLength(true);
    preview(core.files.get(choice.value));
    new ResizeObserver(() => screen.present()).observe(screen.canvas);
    $("crt").addEventListener("change", (e) => {
      screen.crt = e.target.checked;
      screen.present();
    });
  }

  const ready = start();
  const api = {
    ready,
    putFile: (name, bytes) => ready.then(() => core.putFile(name, bytes)),
    // The display stays as the program left it, as a card's does.
    run: (argv, options) => ready.then(async () => {
      if (core.running) throw new Error("a program is running");  // and it has the screen
      try {
        return await core.run(argv, options);
      } finally {
        core.host._vga_show_display();
        draw();
        showLength(true);
      }
    }),
    stop: () => ready.then(() => core.stop()),
    // Holds the running program at its frame, and lets it go on.
    pause: () => ready.then(() => {
      if (!core.pause()) throw new Error("no program is running");
      $("pause").textContent = "Resume";
    }),
    resume: () => ready.then(() => {
      core.resume();
      $("pause").textContent = "Pause";
    }),
    reset: () => ready.then(() => {
      core.reset();
      core.host._vga_show_display();
      draw();
      showLength(true);
    }),
    digests: () => ready.then(() => core.digests()),
    pixels: () => ready.then(() => screen.rgb()),
    // The bytes the Save control of that kind writes: "html", "gif",
    // "png" (the screen now), "apng" or "webm", at the size chosen there
    // unless {scale} (320*scale x 240*scale) is given.
    save: (kind, options = {}) => ready.then(() => saveBytes(kind, options)),
  };
  window.vgaLive = api;

  // The console panel: each run's command, its output and how it ended.
  const panel = $("console");
  function say(text, kind) {
    const line = document.createElement("span");
    if (kind) line.className = kind;
    line.textContent = text;
    panel.append(line);
    panel.scrollTop = panel.scrollHeight;
    return line;
  }

  const argsOf = (program) => document.querySelector(`input[data-args="${program}"]`);
  const words = (text) => text.split(/\s+/).filter((w) => w.length > 0);

  async function runShown(argv, clock = $("clock").value) {
    say(`$ ${argv.join(" ")}\n`, "note");
    const result = await api.run(argv, {clock});
    if (result.stdout) say(result.stdout);
    if (result.stderr) say(result.stderr, "failed");
    if (!`${result.stdout}${result.stderr}`.endsWith("\n") && (result.stdout || result.stderr)) say("\n");
    say(`exit status ${result.status}\n`, result.status === 0 ? "status" : "failed");
    return result.status;
  }

  // One thing at a time: while it goes, only Pause, Stop and Fullscreen act.  The
  // focus stays with the control in use: a clicked button that turns itself
  // off hands it to Stop, and has it back when the work is done.
  let busy = false, pending = null;
  const lost = () => document.activeElement === document.body || document.activeElement.disabled;
  async function exclusive(work) {
    if (busy) return;
    busy = true;
    const used = document.activeElement;
    const enable = (on) => document.querySelectorAll("button:not(#fullscreen)").forEach((b) => {
      b.disabled = ["stop", "pause"].includes(b.id) === on;
    });
    enable(false);
    if (lost()) $("stop").focus({preventScroll: true});
    try {
      await work();
    } catch (e) {
      say(`${e.message || e}\n`, "failed");
    } finally {
      busy = false;
      $("pause").textContent = "Pause";
      enable(true);
      if (lost() && used && used.isConnected) used.focus({preventScroll: true});
    }
    // What a control asked for while this went on.
    if (pending) {
      const next = pending;
      pending = null;
      next();
    }
  }

  // The picture the command lines name: the first word of each that is not
  // a number, or a new first word when there is none.
  const choice = $("choice");
  const samples = new Set([...document.querySelectorAll("script.sample")].map((b) => b.dataset.name));
  function addChoice(name) {
    if (![...choice.options].some((o) => o.value === name)) choice.append(new Option(name, name));
    choice.value = name;
    usePicture(name);
  }
  function usePicture(name) {
    for (const program of kPictureTakers) {
      const input = argsOf(program), line = words(input.value);
      const file = line.findIndex((w) => !/^[-+]?\d+$/.test(w));
      if (file < 0) line.unshift(name);
      else line[file] = name;
      input.value = line.join(" ");
    }
    pictureNote();
  }
  choice.addEventListener("change", () => {
    usePicture(choice.value);
    if (!busy) preview(core.files.get(choice.value));
  });

  // The images the user gave, by the picture file each became: Shape, Dither
  // and brightness order make it again from the image.  The last few are
  // kept, an image being up to kLargestFile.
  const kImagesKept = 4;
  const images = new Map(), made = new Set();
  const settings = () => ({fit: $("fit").value, dither: Number($("dither").value), byBrightness: $("brightness").checked});
  function pictureNote() {
    const image = images.get(choice.value);
    $("picture-note").textContent = image ? `${choice.value}: made from ${image.file}`
      : made.has(choice.value) ? `${choice.value} was made from an image no longer kept: drop it again to make it anew.`
      : `${choice.value} is a picture file already: Shape, Dither and brightness order act on an image you drop or choose.`;
  }
  function reconvert() {
    if (!images.has(choice.value)) {
      pictureNote();
      return;
    }
    if (busy) {
      $("picture-note").textContent = `${choice.value} is made again when the run ends.`;
      pending = reconvert;
      return;
    }
    const name = choice.value, image = images.get(name);
    exclusive(async () => {
      let picture;
      try {
        picture = await convertImage(image.bytes, settings());
      } catch (e) {
        say(`${image.file}: ${e.message}\n`, "failed");
        return;
      }
      await api.putFile(name, picture);
      if (choice.value === name) preview(picture);
      pictureNote();
    });
  }

  // A command line of its own for each program the page's markup has none
  // for, after the last one it has.
  function addCommandLines() {
    let after = argsOf("EmberOut").parentElement;
    for (const program of kPrograms) {
      if (argsOf(program)) continue;
      const row = document.createElement("div");
      row.className = "command";
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.program = program;
      button.textContent = "Run";
      const name = document.createElement("code");
      name.textContent = program;
      const input = document.createElement("input");
      input.dataset.args = program;
      input.setAttribute("aria-label", `${program}'s arguments`);
      input.spellcheck = false;
      row.append(button, name, input);
      after.after(row);
      after = row;
    }
  }

  function connect() {
    addCommandLines();
    argsOf("getpic").value = "x 70 140 70 0";
    argsOf("getpic-blank").value = "x 70 140 70 1";
    argsOf("EmberOut").value = "x 300";
    for (const block of document.querySelectorAll("script.sample")) addChoice(block.dataset.name);
    choice.value = choice.options[0].value;
    usePicture(choice.value);
    document.querySelectorAll("button[data-program]").forEach((button) => {
      const program = button.dataset.program;
      button.addEventListener("click", () => exclusive(() => runShown([program, ...words(argsOf(program).value)])));
      argsOf(program).addEventListener("keydown", (e) => { if (e.key === "Enter") button.click(); });
    });
    $("show").addEventListener("click", () => exclusive(async () => {
      if ((await runShown(["getpic", ...words(argsOf("getpic").value)])) === 0)
        await runShown(["EmberOut", ...words(argsOf("EmberOut").value)]);
    }));
    $("stop").addEventListener("click", () => core.stop());
    $("pause").addEventListener("click", () => (core.held ? api.resume() : api.pause()).catch(() => {}));
    // Esc stops a run as Stop does; with the screen focused, keys are the program's.
    window.addEventListener("keydown", (e) => {
      if (e.key === "Escape" && core && core.running && !$("screen").contains(document.activeElement)) {
        e.preventDefault();
        core.stop();
      }
    });
    const fullscreen = () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else $("screen").requestFullscreen().catch((e) => say(`no fullscreen: ${e.message}\n`, "failed"));
    };
    $("fullscreen").addEventListener("click", fullscreen);
    $("screen").addEventListener("dblclick", fullscreen);
    $("dither").addEventListener("input", () => { $("dither-value").value = Number($("dither").value).toFixed(1); });
    for (const id of ["fit", "dither", "brightness"]) $(id).addEventListener("change", reconvert);
    $("reset").addEventListener("click", () => exclusive(async () => {
      await api.reset();
      say("a fresh card: text mode, the recording starts again\n", "note");
    }));
    $("file").addEventListener("change", (e) => {
      const file = e.target.files[0];
      if (file) exclusive(() => takeFile(file));
      e.target.value = "";  // the same file again is a change too
    });
    // A file dragged over the page shows where it goes; dropped anywhere, it is taken.
    let over = 0;
    const dragging = (on) => document.body.classList.toggle("dragging", on);
    document.body.addEventListener("dragenter", (e) => {
      if (![...e.dataTransfer.types].includes("Files")) return;
      ++over;
      dragging(true);
    });
    document.body.addEventListener("dragleave", () => {
      over = Math.max(0, over - 1);
      if (over === 0) dragging(false);
    });
    document.body.addEventListener("dragover", (e) => e.preventDefault());
    document.body.addEventListener("drop", (e) => {
      e.preventDefault();
      over = 0;
      dragging(false);
      const file = e.dataTransfer.files[0];
      if (file) exclusive(() => takeFile(file));
    });
  }

  const kPictureHeader = 128, kPictureBytes = 64896;
  const kLargestFile = 256 * 1024 * 1024;

  // An image file to a picture file, as `vga img` makes one: the converter
  // (in the host module) reads its header and refuses what it would refuse,
  // the browser decodes it, the converter fits, resamples and quantises.
  // Throws an Error saying why not.
  async function convertImage(bytes, {fit, dither, byBrightness}) {
    const host = core.host;
    const at = host._malloc(bytes.length + 8);
    let width, height;
    try {
      host.HEAPU8.set(bytes, at);
      const size = at + bytes.length + (4 - (bytes.length % 4)) % 4;
      const why = host.UTF8ToString(host._vga_image_check(at, bytes.length, size, size + 4));
      if (why) throw new Error(why);
      [width, height] = [host.HEAP32[size >> 2], host.HEAP32[(size >> 2) + 1]];
    } finally {
      host._free(at);
    }
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes]), {premultiplyAlpha: "none", colorSpaceConversion: "none"});
    } catch (e) {
      throw new Error("the browser cannot decode it (damaged, or a kind of image it does not read)");
    }
    if (bitmap.width !== width || bitmap.height !== height)
      throw new Error(`the browser decoded it as ${bitmap.width}x${bitmap.height}, not the ${width}x${height} its header says`);
    const scratch = document.createElement("canvas");
    scratch.width = width;
    scratch.height = height;
    const c = scratch.getContext("2d", {willReadFrequently: true});
    c.drawImage(bitmap, 0, 0);
    bitmap.close();
    const rgba = c.getImageData(0, 0, width, height).data;
    const pixels = host._vga_image_pixels(width, height);  // may grow the memory
    host.HEAPU8.set(rgba, pixels);
    const picture = host.ccall("vga_convert", "number", ["string", "number", "number"], [fit, dither, byBrightness ? 1 : 0]);
    if (!picture) throw new Error(`no such fit: ${fit}`);
    return host.HEAPU8.slice(picture, picture + kPictureBytes);
  }

  // The user's file: a picture file as it is, an image through the
  // converter; then its picture on the screen, the card and the recording
  // untouched.  A file that will not do changes nothing but the console.
  async function takeFile(file) {
    $("file-name").textContent = file.name;
    // A name of its own: a built-in sample is never replaced.
    const base = file.name.replace(/\.[^.]*$/, "").replace(/[^A-Za-z0-9_-]/g, "_") || "picture";
    let name = base + ".img";
    for (let n = 2; samples.has(name); ++n) name = `${base}-${n}.img`;
    let picture, image = null;
    try {
      if (file.size > kLargestFile) throw new Error(`too large (${file.size} bytes; at most ${kLargestFile})`);
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (/\.img$/i.test(file.name)) {
        if (bytes.length < kPictureBytes)
          throw new Error(`not a picture file: ${bytes.length} bytes, a picture file has ${kPictureBytes}`);
        picture = bytes;
      } else {
        picture = await convertImage(bytes, settings());
        image = {bytes, file: file.name};
      }
    } catch (e) {
      say(`${file.name}: ${e.message}\n`, "failed");
      return;
    }
    await api.putFile(name, picture);
    images.delete(name);
    if (image) images.set(name, image);
    if (image) made.add(name);
    else made.delete(name);
    if (images.size > kImagesKept) images.delete(images.keys().next().value);
    addChoice(name);
    preview(picture);
    say(`${file.name}: ready as ${name}\n`, "note");
  }

  // The runs so far as the self-contained page `vga run --record x.html`
  // writes: the host's change stream, compressed by the browser.
  async function recordingPage({raw, frames}) {
    const host = core.host;
    const now = new Date().toISOString();
    const page = VgaSaves.handOver(host, await VgaSaves.deflate(raw), (at, size) =>
      host.ccall("vga_recording_page", "number", ["number", "number", "number", "string"],
                 [at, size, frames, `${now.slice(0, 10)} ${now.slice(11, 16)} UTC`]));
    const text = host.UTF8ToString(page);
    if (text === "") checkRecording();
    return new TextEncoder().encode(text);
  }

  // The host's change stream of the runs so far, uncompressed, ending as a
  // recording does.
  function recordingStream() {
    const host = core.host;
    checkRecording();
    const sizes = host._malloc(8);
    const stream = host._vga_recording_stream(sizes, sizes + 4);
    const [size, frames] = [host.HEAPU32[sizes >> 2], host.HEAPU32[(sizes >> 2) + 1]];
    host._free(sizes);
    if (frames === 0) throw new Error("nothing to save yet: run a program first");
    return {raw: host.HEAPU8.slice(stream, stream + size), frames};
  }

  // Each save takes what it is made of when asked (the recording or the
  // screen as they stand), and gives a function that makes it.
  const ofRecording = (make) => (scale, progress) => {
    const {raw} = recordingStream();
    return () => make(core.host, raw, scale, progress);
  };
  const kSaves = {
    html: {type: "text/html", take: () => {
      const stream = recordingStream();
      return () => recordingPage(stream);
    }},
    gif: {type: "image/gif", take: (scale) => {
      checkRecording();
      const bytes = VgaSaves.gif(core.host, scale);
      return () => bytes;
    }},
    png: {type: "image/png", take: (scale) => {
      const shown = display.copy();
      return () => VgaSaves.png(core.host, shown, scale);
    }},
    apng: {type: "image/apng", take: ofRecording(VgaSaves.apng)},
    webm: {type: "video/webm", take: ofRecording(VgaSaves.webm)},
  };

  // One save made at a time: they share the host's work frame.
  let saving = Promise.resolve();
  // `progress(done, count)` hears how many frames a recording's save has made.
  function saveBytes(kind, {scale = Number($("save-size").value), progress} = {}) {
    const save = kSaves[kind];
    if (!save) throw new Error(`no such save: ${JSON.stringify(kind)} (${Object.keys(kSaves).join(", ")})`);
    if (core.running) throw new Error("a program is running");
    const make = save.take(scale, progress);
    const made = saving.then(make);
    saving = made.catch(() => {});
    return made;
  }

  // A save's name: the picture the runs showed and the programs that ran,
  // "sunset-getpic-EmberOut.gif"; "vga13-text" before any run.
  function saveName(kind) {
    const pictures = core.runs.flatMap((argv) => argv.slice(1)).filter((w) => core.files.has(w));
    const programs = [...new Set(core.runs.map((argv) => argv[0]))];
    const stem = pictures.length ? [pictures[0].replace(/\.img$/i, "")] : [];
    const words = [...stem, ...programs];
    const name = (words.length ? words.join("-") : "vga13-text").replace(/[^A-Za-z0-9_.-]/g, "_");
    return `${name}.${kind}`;
  }

  // Refuses to save a recording that grew past what one page holds.
  function checkRecording() {
    const problem = core.host.UTF8ToString(core.host._vga_recording_error());
    if (problem) throw new Error(`not saving: ${problem}; reset the page to record again`);
  }

  function download(name, type, data) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([data], {type}));
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  for (const kind of Object.keys(kSaves)) {
    $(`save-${kind}`).addEventListener("click", () => exclusive(async () => {
      const name = saveName(kind);
      const line = say(`making ${name}…\n`, "note");
      const bytes = await saveBytes(kind, {
        progress: (done, count) => { line.textContent = `making ${name}: ${done} of ${count} frames…\n`; },
      });
      download(name, kSaves[kind].type, bytes);
      say(`saved ${name}: ${bytes.length} bytes\n`, "note");
    }));
  }

  connect();
  ready.catch((e) => say(`the page could not start: ${e.message || e}\n`, "failed"));
})();
