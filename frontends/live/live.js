// Runs the programs on the page: each run starts a fresh instance of the
// program's module (a process), hands it the card as the last run left it
// and the page's files, and takes the card back when it exits.  Every frame
// it publishes goes through the host module, which notes its digest line and
// keeps it for the recording; `draw` is called when the browser is about to
// show a frame and a new one came since, so that frames the display could
// never show are not drawn.  After a run the page draws the display itself.
// A held run waits after handing a frame over, until it is let go or stopped.
"use strict";
const VgaLiveCore = (() => {
  class Stopped extends Error {}

  // The most a run's words may be, its name included: in number, and in
  // bytes (UTF-8, each with its ending zero).  A module lays them all on its
  // stack before main and the host records each through its own, so far
  // less than either holds is given; past that a run is refused as a shell
  // refuses one ("Argument list too long").
  const kMostWords = 4096;
  const kMostWordBytes = 256 * 1024;
  const encoder = new TextEncoder();

  // Why the page will not start a program with `argv`; "" when it will.
  function tooLong(argv) {
    if (argv.length > kMostWords) return `${argv.length} words; at most ${kMostWords}`;
    let bytes = 0;
    for (const word of argv) bytes += encoder.encode(word).length + 1;
    return bytes > kMostWordBytes ? `${bytes} bytes; at most ${kMostWordBytes}` : "";
  }

  class Core {
    constructor(host, programs, draw) {
      this.host = host;
      this.programs = programs;
      this.draw = draw;
      this.drawing = 0;  // the animation frame asked for, if any
      this.files = new Map();
      this.runs = [];  // the words of each run the recording holds
      this.running = false;
      this.stopping = false;
      this.held = false;
      this.wake = null;  // lets a held run go on (true) or end (false)
    }

    // Ends the running program at its next frame with status 130, as an
    // interrupt would; the card stays as it stood.
    stop() {
      if (!this.running) return;
      this.stopping = true;
      this.held = false;
      if (this.wake) this.wake(false);
    }

    // Holds the running program at its next frame; false when none runs.
    pause() {
      if (this.running && !this.stopping) this.held = true;
      return this.held;
    }

    resume() {
      this.held = false;
      if (this.wake) this.wake(true);
    }

    putFile(name, bytes) {
      if (typeof name !== "string" || !/^[^/\0]+$/.test(name) || name === "." || name === "..")
        throw new Error(`a file name without slashes, not ${JSON.stringify(name)}`);
      this.files.set(name, new Uint8Array(bytes));
    }

    reset() {
      if (this.running) throw new Error("a program is running");
      this.host._vga_reset();
      this.runs = [];
    }

    digests() {
      return this.host.UTF8ToString(this.host._vga_digests());
    }

    // A key typed while a program runs (its make code, down or up); false
    // when no program runs or it has not taken the keys typed before.
    key(code, down) {
      return Boolean(this.program && this.program._vga_key(code, down ? 1 : 0));
    }

    // Resolves to {status, stdout, stderr} when the program has exited, or
    // at once with status 2 when argv is more than the page gives a program.
    // `keys` is a script as vga run --keys takes it.
    async run(argv, {clock = "paced", keys = ""} = {}) {
      if (!Array.isArray(argv) || argv.length === 0 || !argv.every((a) => typeof a === "string"))
        throw new Error("argv: a list of strings, the program's name first");
      const factory = this.programs[argv[0]];
      if (!factory)
        throw new Error(`no program ${JSON.stringify(argv[0])}: ${Object.keys(this.programs).join(", ")}`);
      if (this.running) throw new Error("a program is running");
      if (!["paced", "virtual"].includes(clock))
        throw new Error(`clock: "paced" or "virtual", not ${JSON.stringify(clock)}`);
      if (typeof keys !== "string") throw new Error(`keys: FRAME:KEY[,FRAME:KEY...], not ${JSON.stringify(keys)}`);
      // Refused before any module sees it: nothing runs, nothing changes.
      const refused = tooLong(argv);
      if (refused)
        return {status: 2, stdout: "", stderr: `vga13: ${argv[0]}: Argument list too long (${refused})\n`};
      // A bad script is refused with the card untouched; a good one is the run's.
      const wrong = this.host.ccall("vga_set_keys", "string", ["string"], [keys]);
      if (wrong) throw new Error(`keys: ${wrong}`);
      this.host.ccall("vga_set_clock", "number", ["string"], [clock]);
      this.running = true;
      this.stopping = false;
      try {
        return await this.start(factory, argv);
      } finally {
        this.running = this.held = false;
        cancelAnimationFrame(this.drawing);
        this.drawing = 0;
      }
    }

    drawSoon() {
      if (this.drawing) return;
      this.drawing = requestAnimationFrame(() => {
        this.drawing = 0;
        this.draw();
      });
    }

    async start(factory, argv) {
      const host = this.host;
      const stdout = [], stderr = [];
      let exited, crashed;
      const status = new Promise((resolve, reject) => { exited = resolve; crashed = reject; });
      const program = await factory({
        thisProgram: argv[0],
        noInitialRun: true,
        preRun: [(m) => m.FS.init(null, (c) => { if (c !== null) stdout.push(c); },
                                  (c) => { if (c !== null) stderr.push(c); })],
        onExit: (code) => exited(code),
        // The program ends, not whatever runs the page (node would exit).
        // Anything but an exit here is the program failing on its own (a
        // trap, an abort), perhaps long after it started: the run ends too.
        quit: (code, toThrow) => {
          if (!(toThrow && toThrow.name === "ExitStatus") && !(toThrow instanceof Stopped))
            crashed(new Error(`${argv[0]} failed: ${toThrow && toThrow.message ? toThrow.message : toThrow}`));
          throw toThrow;
        },
        vgaHeld: () => (this.held ? 1 : 0),
        // A stopped run is left waiting here for good; its instance is dropped.
        vgaReleased: () => new Promise((resolve) => {
          this.wake = (go) => {
            this.wake = null;
            if (go) resolve();
            else exited(130);
          };
        }),
        vgaFrame: (frame) => {
          host.HEAPU8.set(program.HEAPU8.subarray(frame, frame + host._vga_frame_bytes()),
                          host._vga_frame_slot());
          host._vga_take_frame();
          this.drawSoon();
          if (this.stopping) {
            exited(130);
            // Unwinds the program for good; its instance is dropped.
            throw new Stopped();
          }
        },
      });
      for (const [name, bytes] of this.files) program.FS.writeFile(name, bytes);
      this.program = program;
      host._vga_run_begin();
      this.runs.push([...argv]);
      for (const word of argv) host.ccall("vga_run_word", null, ["string"], [word]);
      const bytes = host._vga_card_bytes();
      const card = program._vga_card();
      program.HEAPU8.set(host.HEAPU8.subarray(host._vga_card(), host._vga_card() + bytes), card);
      try {
        program.callMain(argv.slice(1));
      } catch (e) {
        // exit() before the first sleep ends the call here; onExit has the status.
        if (!(e && e.name === "ExitStatus")) crashed(new Error(`${argv[0]} failed: ${e && e.message ? e.message : e}`));
      }
      let code;
      try {
        code = await status;
      } finally {
        this.program = null;
        // What the program left on the card stays, however it ended.
        host.HEAPU8.set(program.HEAPU8.subarray(card, card + bytes), host._vga_card());
      }
      const text = (b) => new TextDecoder().decode(new Uint8Array(b));
      return {status: code, stdout: text(stdout), stderr: text(stderr)};
    }
  }
  return Core;
})();
