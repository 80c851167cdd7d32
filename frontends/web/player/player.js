// Plays the change stream built into this page: palette, memory and mode
// changes, one frame a retrace at 70.086 frames a second.  No network, no
// libraries: a canvas, the browser's DecompressionStream, the screen
// (screen.js) and this file.
"use strict";
(() => {
  const { kRate, Damaged, Recording, Screen } = vgaScreen;
  const $ = (id) => document.getElementById(id);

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
    player.screen.onCrtNote = (note) => { $("crt-note").textContent = note; };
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
