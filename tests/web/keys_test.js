// The page's key path in node: the key probe (tests/keys) compiled to a
// program module, run by the live page's core (live.js) with a key script
// and with keys typed while it runs, as the page does.
// VGA_WEB_BIN: the web build's modules; VGA_LIVE_JS: frontends/live/live.js.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const bin = path.resolve(process.env.VGA_WEB_BIN);
// The core draws at the browser's frames; node has timers.
globalThis.requestAnimationFrame = (draw) => setTimeout(draw, 16);
globalThis.cancelAnimationFrame = clearTimeout;
const VgaLiveCore = vm.runInThisContext(fs.readFileSync(process.env.VGA_LIVE_JS, "utf8") + "\nVgaLiveCore;");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A factory of fresh instances of a module, its WebAssembly compiled once,
// as the page makes them.
function factoryOf(name) {
  const compiled = new WebAssembly.Module(fs.readFileSync(path.join(bin, name + ".wasm")));
  const factory = require(path.join(bin, name + ".js"));
  return (options) => factory({
    ...options,
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance));
      return {};
    },
  });
}

async function main() {
  const host = await factoryOf("page_host")({});
  const core = new VgaLiveCore(host, {"key-probe": factoryOf("key-probe")}, () => {});

  // The script of the Linux build's keyed run gives its lines (keyed_run_test.cpp).
  const watch = await core.run(["key-probe", "watch"], {clock: "virtual", keys: "3:Right,5:a,5:Down,9:Esc"});
  assert.equal(watch.status, 7, watch.stderr);
  assert.equal(watch.stdout, "frame 3: port 60h 4D, key 4DE0\nframe 4: port 60h CD\n" +
    "frame 5: port 60h 50, key 1E61\nframe 6: port 60h D0, key 50E0\nframe 9: port 60h 01, key 011B\n" +
    "ticks 2, int 1Ah 00000002\ntime 00:00:00.10\nended on Esc\n");

  // A key typed while the program waits for one.
  core.reset();
  const waiting = core.run(["key-probe", "wait"], {clock: "paced"});
  assert.equal(core.key(0x1C, true), false, "no program yet");
  let typed = false;
  for (let i = 0; i < 100 && !typed; ++i) {
    await sleep(20);
    typed = core.key(0x1C, true);
  }
  assert.ok(typed, "the program took no key");
  core.key(0x1C, false);
  const waited = await waiting;
  assert.deepEqual([waited.status, waited.stdout, waited.stderr], [0, "key: ax=1C0D\n", ""]);

  // A service the machine lacks ends the program, and the page runs on.
  const refused = await core.run(["key-probe", "call", "33", "00"], {clock: "virtual"});
  assert.deepEqual([refused.status, refused.stderr], [3, "key-probe: int 33h ah=00h: no such service on this machine\n"]);
  const next = await core.run(["key-probe", "peek", "0040", "0049"], {clock: "virtual"});
  assert.deepEqual([next.status, next.stdout], [0, "03\n"]);
  console.log("keys on the page: ok");
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
