// The page around the game: the canvas sized to the window, pointer and key events handed to
// PageWindow, the HTML input laid over a focused field, and the sounds (the browser lets a page
// play them only after the first tap). Bundled into qagame.js before the compiled code; the
// game's files come in qagame.data, which Emscripten's loader puts in its file system.

// For the page's tests: where a scene object is drawn (CSS pixels, JSON) and what the player sees of it.
Module.qaTest = (() => {
  const ask = (call, ...texts) => {
    const pointers = texts.map((t) => {
      const size = lengthBytesUTF8(t) + 1;
      const p = _malloc(size);
      stringToUTF8(t, p, size);
      return p;
    });
    const result = call(...pointers);
    pointers.forEach((p) => _free(p));
    const text = UTF8ToString(result);
    _free(result);
    return text;
  };
  return {
    box: (path) => ask(_qa_page_box, path),
    shown: (path) => ask(_qa_page_probe, "shown", path) === "true",
    reachable: (path) => ask(_qa_page_probe, "reachable", path) === "true",
    label: (path) => ask(_qa_page_probe, "label", path),
  };
})();

Module.qaPage = (() => {
  const canvas = () => document.getElementById("game");
  let input = null;
  let composing = false;
  let primary = null;  // the one pointer (finger or mouse) the game follows
  let audio = null;
  const sounds = new Map();
  const soundNames = ["open", "warning"];

  const withText = (text, call) => {
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    call(out);
    _free(out);
  };
  const local = (e) => {
    const r = canvas().getBoundingClientRect();
    return [e.clientX - r.left, e.clientY - r.top];
  };
  const startAudio = () => {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
    for (const name of soundNames)
      fetch(Module.locateFile("assets/sounds/" + name + ".mp3", "")).then((r) => r.arrayBuffer())
        .then((b) => audio.decodeAudioData(b)).then((buffer) => sounds.set(name, buffer)).catch(() => {});
  };
  const handTextToGame = () => withText(input.value, (p) => _qa_page_typed(p));

  // The on-screen keyboard shrinks the visual viewport, and on some browsers the window too.
  // Either way the canvas keeps the size it had before (the screen is not squeezed), and the
  // game lifts the dialog being typed in into the part still visible.
  let before = null;  // the window and the canvas height before the keyboard came up
  const keepThroughKeyboard = (c) => {
    const typing = input !== null && document.activeElement === input;
    const shrunk = before !== null && typing && window.innerWidth === before.width && window.innerHeight < before.height;
    const height = shrunk ? before.canvas + "px" : "";
    if (c.style.height !== height) c.style.height = height;
    if (!shrunk) before = {width: window.innerWidth, height: window.innerHeight, canvas: c.clientHeight};
  };
  let seen = {top: 0, height: 0};
  const visible = () => {
    const c = canvas();
    const r = c.getBoundingClientRect();
    const v = window.visualViewport;
    const seenTop = v ? v.offsetTop : 0;
    const seenBottom = Math.min(seenTop + (v ? v.height : window.innerHeight), window.innerHeight);
    const top = Math.max(0, seenTop - r.top);
    const bottom = Math.min(c.clientHeight, seenBottom - r.top);
    return {top: top, height: Math.max(0, bottom - top)};
  };

  return {
    fitCanvas() {
      const c = canvas();
      keepThroughKeyboard(c);
      const ratio = window.devicePixelRatio || 1;
      const w = Math.round(c.clientWidth * ratio), h = Math.round(c.clientHeight * ratio);
      if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
      return ratio;
    },
    // The part of the canvas the keyboard leaves visible, in its CSS pixels from its top: read
    // once a frame, the top first, since each read of the canvas's box is a layout query.
    visibleTop() { seen = visible(); return seen.top; },
    visibleHeight() { return seen.height; },
    listen() {
      const c = canvas();
      c.addEventListener("pointerdown", (e) => {
        startAudio();
        if (primary !== null) return;
        primary = e.pointerId;
        c.setPointerCapture(e.pointerId);
        _qa_page_pointer(0, ...local(e));
        e.preventDefault();
      });
      c.addEventListener("pointermove", (e) => {
        if (primary === null && e.pointerType === "mouse") return _qa_page_pointer(1, ...local(e));
        if (e.pointerId === primary) _qa_page_pointer(1, ...local(e));
      });
      const end = (kind) => (e) => {
        if (e.pointerId !== primary) return;
        primary = null;
        _qa_page_pointer(kind, ...local(e));
      };
      c.addEventListener("pointerup", end(2));
      c.addEventListener("pointercancel", end(3));
      c.addEventListener("wheel", (e) => {
        // A notch is about 100 CSS pixels in most browsers; the game moves content down for positive.
        _qa_page_pointer(1, ...local(e));
        _qa_page_pointer(4, -e.deltaY / 100, 0);
        e.preventDefault();
      }, {passive: false});
      const pageKeys = ["Escape", "Enter", "ArrowLeft", "ArrowRight", "PageUp", "PageDown"];
      window.addEventListener("keydown", (e) => {
        if (e.target === input || pageKeys.indexOf(e.key) < 0) return;
        if (e.repeat && e.key !== "Enter") return;
        withText(e.key, (p) => _qa_page_key(p));
        e.preventDefault();
      });
    },
    play(name) {
      if (!audio || !sounds.has(name)) return;
      const source = audio.createBufferSource();
      source.buffer = sounds.get(name);
      source.connect(audio.destination);
      source.start();
    },
    showInput(x, y, w, h, fontPixels, multiline, text) {
      if (input && (input.tagName === "TEXTAREA") !== !!multiline) this.hideInput();
      if (!input) {
        input = document.createElement(multiline ? "textarea" : "input");
        input.id = "field";
        input.autocomplete = "off";
        input.addEventListener("compositionstart", () => { composing = true; });
        input.addEventListener("compositionend", () => { composing = false; handTextToGame(); });
        input.addEventListener("input", () => { if (!composing) handTextToGame(); });
        input.addEventListener("keydown", (e) => {
          if (e.key === "Enter" && !multiline && !composing) { withText("Enter", (p) => _qa_page_key(p)); e.preventDefault(); }
          if (e.key === "Escape") withText("Escape", (p) => _qa_page_key(p));
        });
        document.body.appendChild(input);
      }
      // Under 16 CSS pixels a phone's browser zooms the page into a focused field.
      const r = canvas().getBoundingClientRect();
      Object.assign(input.style, {left: r.left + x + "px", top: r.top + y + "px", width: w + "px", height: h + "px",
                                  fontSize: Math.max(16, fontPixels) + "px"});
      if (!composing && input.value !== text) input.value = text;
      if (document.activeElement !== input) input.focus({preventScroll: true});
    },
    setInput(text) { if (input && !composing) input.value = text; },
    hideInput() {
      if (!input) return;
      input.remove();
      input = null;
      composing = false;
    },
    failed(why) {
      const box = document.getElementById("failure");
      box.textContent = why;
      box.hidden = false;
    },
    // The player quit: a page cannot close itself, so it says the game has ended and offers a
    // new start (the page again, with the address it was opened with).
    ended() {
      this.hideInput();
      document.getElementById("ended").hidden = false;
      document.getElementById("again").onclick = () => location.reload();
    },
  };
})();
