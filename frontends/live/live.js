// Runs the programs on the page: each run starts a fresh instance of the
// program's module (a process), hands it the card as the last run left it
// and the page's files, and takes the card back when it exits.  Every frame
// it publishes goes through the host module, which notes its digest line and
// draws it; `onFrame` is told after each.  A held run waits after handing a
// frame over, until it is let go or stopped.
"use strict";
const VgaLiveCore = (() => {
  class Stopped extends Error {}
  class Core {
    constructor(host, programs, onFrame) {
      this.host = host;
      this.programs = programs;
      this.onFrame = onFrame;
      this.files = new Map();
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
    }

    digests() {
      return this.host.UTF8ToString(this.host._vga_digests());
    }

    // Resolves to {status, stdout, stderr} when the program has exited.
    async run(argv, {clock = "paced"} = {}) {
      if (!Array.isArray(argv) || argv.length === 0 || !argv.every((a) => typeof a === "string"))
        throw new Error("argv: a list of strings, the program's name first");
      const factory = this.programs[argv[0]];
      if (!factory)
        throw new Error(`no program ${JSON.stringify(argv[0])}: ${Object.keys(this.programs).join(", ")}`);
      if (this.running) throw new Error("a program is running");
      if (!["paced", "virtual"].includes(clock) || !this.host.ccall("vga_set_clock", "number", ["string"], [clock]))
        throw new Error(`clock: "paced" or "virtual", not ${JSON.stringify(clock)}`);
      this.running = true;
      this.stopping = false;
      try {
        return await this.start(factory, argv);
      } finally {
        this.running = this.held = false;
      }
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
          this.onFrame();
          if (this.stopping) {
            exited(130);
            // Unwinds the program for good; its instance is dropped.
            throw new Stopped();
          }
        },
      });
      for (const [name, bytes] of this.files) program.FS.writeFile(name, bytes);
      host._vga_run_begin();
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
        // What the program left on the card stays, however it ended.
        host.HEAPU8.set(program.HEAPU8.subarray(card, card + bytes), host._vga_card());
      }
      const text = (b) => new TextDecoder().decode(new Uint8Array(b));
      return {status: code, stdout: text(stdout), stderr: text(stderr)};
    }
  }
  return Core;
})();
