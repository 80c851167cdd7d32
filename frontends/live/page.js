// The live page: window.vgaLive for scripts and tests, and the controls
// around it.  Everything it needs is in the page: the modules' code above,
// their WebAssembly and the samples in the data blocks below the controls.
"use strict";
(() => {
  const kPrograms = ["getpic", "getpic-blank", "EmberOut"];
  const $ = (id) => document.getElementById(id);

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

  const canvas = $("display");
  const context = canvas.getContext("2d");
  let core = null;

  function draw() {
    const host = core.host;
    const w = host._vga_picture_width(), h = host._vga_picture_height();
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const at = host._vga_picture();
    context.putImageData(new ImageData(new Uint8ClampedArray(host.HEAPU8.subarray(at, at + w * h * 4)), w, h), 0, 0);
  }

  // The canvas's pixels as base64 RGB, rows top first.
  function pixels() {
    const {width, height} = canvas;
    const rgba = context.getImageData(0, 0, width, height).data;
    const rgb = new Uint8Array(width * height * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i];
      rgb[j + 1] = rgba[i + 1];
      rgb[j + 2] = rgba[i + 2];
    }
    let binary = "";
    for (let at = 0; at < rgb.length; at += 0x8000) binary += String.fromCharCode.apply(null, rgb.subarray(at, at + 0x8000));
    return {width, height, rgb: btoa(binary)};
  }

  async function start() {
    const compiled = {};
    await Promise.all(["page_host", ...kPrograms].map(async (name) => {
      compiled[name] = await WebAssembly.compile(bytesOf($("wasm-" + name)));
    }));
    const host = await factoryOf("page_host", compiled.page_host)({});
    const programs = {};
    for (const name of kPrograms) programs[name] = factoryOf(name, compiled[name]);
    core = new VgaLiveCore(host, programs, draw);
    for (const block of document.querySelectorAll("script.sample")) core.putFile(block.dataset.name, bytesOf(block));
    host._vga_draw_display();
    draw();
  }

  const ready = start();
  const api = {
    ready,
    putFile: (name, bytes) => ready.then(() => core.putFile(name, bytes)),
    // The display stays as the program left it, as a card's does.
    run: (argv, options) => ready.then(async () => {
      try {
        return await core.run(argv, options);
      } finally {
        core.host._vga_draw_display();
        draw();
      }
    }),
    reset: () => ready.then(() => {
      core.reset();
      core.host._vga_draw_display();
      draw();
    }),
    digests: () => ready.then(() => core.digests()),
    pixels: () => ready.then(pixels),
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
  }

  const argsOf = (program) => document.querySelector(`input[data-args="${program}"]`);
  const words = (text) => text.split(/\s+/).filter((w) => w.length > 0);

  async function runShown(argv) {
    say(`$ ${argv.join(" ")}\n`, "note");
    const result = await api.run(argv, {clock: $("clock").value});
    if (result.stdout) say(result.stdout);
    if (result.stderr) say(result.stderr, "failed");
    if (result.stdout.length && !result.stdout.endsWith("\n")) say("\n");
    say(`exit status ${result.status}\n`, result.status === 0 ? "status" : "failed");
    return result.status;
  }

  let busy = false;
  async function exclusive(work) {
    if (busy) return;
    busy = true;
    document.querySelectorAll("button").forEach((b) => { b.disabled = true; });
    try {
      await work();
    } catch (e) {
      say(`${e.message || e}\n`, "failed");
    } finally {
      busy = false;
      document.querySelectorAll("button").forEach((b) => { b.disabled = false; });
    }
  }

  // The picture every command line names first.
  const choice = $("choice");
  function addChoice(name) {
    if (![...choice.options].some((o) => o.value === name)) choice.append(new Option(name, name));
    choice.value = name;
    usePicture(name);
  }
  function usePicture(name) {
    for (const program of kPrograms) {
      const input = argsOf(program), rest = words(input.value).slice(1);
      input.value = [name, ...rest].join(" ");
    }
  }
  choice.addEventListener("change", () => usePicture(choice.value));

  function connect() {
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
    $("reset").addEventListener("click", () => exclusive(async () => {
      await api.reset();
      say("a fresh card: text mode, the recording starts again\n", "note");
    }));
    $("file").addEventListener("change", (e) => {
      const file = e.target.files[0];
      if (file) exclusive(() => takeFile(file));
      e.target.value = "";
    });
    document.body.addEventListener("dragover", (e) => e.preventDefault());
    document.body.addEventListener("drop", (e) => {
      e.preventDefault();
      const file = e.dataTransfer.files[0];
      if (file) exclusive(() => takeFile(file));
    });
  }

  // A picture file as it is; anything else through the converter.
  async function takeFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const name = file.name.replace(/[^A-Za-z0-9._-]/g, "_").replace(/^\.+/, "") || "picture";
    if (/\.img$/i.test(name)) {
      if (bytes.length < 64896) {
        say(`${file.name}: not a picture file (${bytes.length} bytes, a picture has at least 64896)\n`, "failed");
        return;
      }
      await api.putFile(name, bytes);
      addChoice(name);
      say(`${file.name}: ready as ${name}\n`, "note");
      return;
    }
    say(`${file.name}: only picture files (.img) can be used so far\n`, "failed");
  }

  connect();
  ready.catch((e) => say(`the page could not start: ${e.message || e}\n`, "failed"));
})();
