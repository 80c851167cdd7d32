// Keys typed while the screen has the focus go to the running program as
// the adapter's keys (keyboard.h): each down and up, by where the key sits
// on the keyboard.  Keys the adapter does not have, and every key while no
// program runs, stay the page's.
"use strict";
const VgaLiveKeys = (() => {
  const kNamed = {
    Escape: "Esc", Enter: "Enter", NumpadEnter: "Enter", Space: "Space", Tab: "Tab",
    Backspace: "Backspace", ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left", ArrowRight: "Right",
  };

  // The adapter's name of KeyboardEvent.code `code`, or null.
  function nameOf(code) {
    if (kNamed[code]) return kNamed[code];
    const letter = /^Key([A-Z])$/.exec(code);
    if (letter) return letter[1].toLowerCase();
    const digit = /^Digit([0-9])$/.exec(code);
    if (digit) return digit[1];
    return /^F([1-9]|1[0-2])$/.test(code) ? code : null;
  }

  // Forwards the keys typed into `element` to `core`'s running program.
  function attach(element, core) {
    const pass = (down) => (event) => {
      const name = nameOf(event.code);
      if (!name || !core.running || event.ctrlKey || event.altKey || event.metaKey) return;
      const code = core.host.ccall("vga_key_code", "number", ["string"], [name]);
      if (!code) return;
      core.key(code, down);
      // The program has it: no scrolling, no focus moved, no run stopped.
      event.preventDefault();
      event.stopPropagation();
    };
    element.addEventListener("keydown", pass(true));
    element.addEventListener("keyup", pass(false));
  }

  return {attach};
})();
