// The browser's side of BrowserCanvas: drawing on the page's <canvas id="game"> in output
// pixels, a frame at a time from the list of commands BrowserCanvas wrote into the game's
// memory (the numbers of its `Command`). Bundled into qagame.js before the compiled code.
Module.qaCanvas = (() => {
  const canvas = () => document.getElementById("game");
  let ctx = null;
  // Pictures by the number BrowserCanvas gave them: images {source, ready}, lines of text and
  // shadows {picture, margin}.
  const made = new Map();
  const fonts = '"Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC", "PingFang SC", "Microsoft YaHei", ' +
                '"Noto Color Emoji", "Apple Color Emoji", "Segoe UI Emoji", sans-serif';
  const metrics = new Map();
  let blank = true;  // nothing drawn yet, or the browser dropped what was drawn
  // The list drawn last, and the part of the canvas this frame draws again (null: all of it).
  let last = null;
  let damage = null;
  const lengths = [0, 3, 2, 6, 7, 9, 7, 5, 1, 4, 8];  // of each command, its numbers included

  const css = (rgba) => `rgba(${rgba >>> 24},${(rgba >>> 16) & 255},${(rgba >>> 8) & 255},${(rgba & 255) / 255})`;
  const font = (pixels, bold) => `${bold ? "bold " : ""}${pixels}px ${fonts}`;
  const context = () => {
    if (!ctx) {
      ctx = canvas().getContext("2d", {alpha: false});
      canvas().addEventListener("contextrestored", () => { blank = true; });
    }
    return ctx;
  };
  const roundedPath = (c, x, y, w, h, r) => {
    r = Math.max(0, Math.min(r, w / 2, h / 2));
    c.beginPath();
    c.moveTo(x + r, y);
    c.arcTo(x + w, y, x + w, y + h, r);
    c.arcTo(x + w, y + h, x, y + h, r);
    c.arcTo(x, y + h, x, y, r);
    c.arcTo(x, y, x + w, y, r);
    c.closePath();
  };
  const fontMetrics = (pixels, bold) => {
    const key = pixels * 2 + (bold ? 1 : 0);
    let m = metrics.get(key);
    if (!m) {
      const c = context();
      c.font = font(pixels, bold);
      const t = c.measureText("国Ag");
      const ascent = t.fontBoundingBoxAscent === undefined ? pixels * 0.88 : t.fontBoundingBoxAscent;
      const descent = t.fontBoundingBoxDescent === undefined ? pixels * 0.25 : t.fontBoundingBoxDescent;
      m = {ascent, height: Math.ceil(ascent + descent)};
      metrics.set(key, m);
    }
    return m;
  };

  // Only the part that changed is drawn again: everything drawn is cut to it.
  const keepToDamage = (c) => {
    if (!damage) return;
    c.beginPath();
    c.rect(damage[0], damage[1], damage[2] - damage[0], damage[3] - damage[1]);
    c.clip();
  };
  const clear = (c, rgba) => {
    // One saved state is kept open at all times: the clip lives in it.
    c.restore();
    c.save();
    keepToDamage(c);
    c.fillStyle = css(rgba | 255);
    c.fillRect(0, 0, canvas().width, canvas().height);
  };
  const rounded = (c, x, y, w, h, r, rgba) => {
    c.fillStyle = css(rgba);
    if (r <= 0.5) return c.fillRect(x, y, w, h);
    roundedPath(c, x, y, w, h, r);
    c.fill();
  };
  // Under an opaque panel the middle of its shadow is hidden: only the rim around it is copied.
  const shadow = (c, entry, x, y, w, h, r, soft, hollow) => {
    const picture = entry.picture, left = Math.round(x) - entry.margin, top = Math.round(y) - entry.margin;
    const x0 = Math.ceil(x + r) - left, x1 = Math.floor(x + w - r) - left;
    const y0 = Math.ceil(y + soft / 2) - top, y1 = Math.floor(y + h - soft / 2) - top;
    if (!hollow || x1 - x0 < 8 || y1 - y0 < 8) return c.drawImage(picture, left, top);
    const piece = (sx, sy, sw, sh) => c.drawImage(picture, sx, sy, sw, sh, left + sx, top + sy, sw, sh);
    piece(0, 0, picture.width, y0);
    piece(0, y1, picture.width, picture.height - y1);
    piece(0, y0, x0, y1 - y0);
    piece(x1, y0, picture.width - x1, y1 - y0);
  };
  const line = (c, x1, y1, x2, y2, width, rgba) => {
    c.strokeStyle = css(rgba);
    c.lineWidth = width;
    c.lineCap = "round";
    c.beginPath();
    c.moveTo(x1, y1);
    c.lineTo(x2, y2);
    c.stroke();
  };
  const clip = (c, x, y, w, h) => {
    c.restore();
    c.save();
    keepToDamage(c);
    if (w < 0) return;
    c.beginPath();
    c.rect(x, y, w, h);
    c.clip();
  };
  const picture = (c, entry, x, y, w, h, r, tint) => {
    c.save();
    c.globalAlpha = (tint & 255) / 255;
    if (r > 0.5) {
      roundedPath(c, x, y, w, h, r);
      c.clip();
    }
    c.drawImage(entry.source, x, y, w, h);
    const white = (tint >>> 8) === 0xffffff;
    if (!white) {
      c.globalCompositeOperation = "multiply";
      c.fillStyle = css(tint | 255);
      c.fillRect(x, y, w, h);
    }
    c.restore();
  };
  // One frame's list: u and f are the game's memory as words and as floats, from `at` on.
  const play = (u, f, at, count) => {
    const c = context();
    for (let i = at, end = at + count; i < end;) {
      switch (u[i]) {
      case 1: i += 3; break;  // the canvas size, only compared
      case 2: clear(c, u[i + 1]); i += 2; break;
      case 3: c.fillStyle = css(u[i + 5]); c.fillRect(f[i + 1], f[i + 2], f[i + 3], f[i + 4]); i += 6; break;
      case 4: rounded(c, f[i + 1], f[i + 2], f[i + 3], f[i + 4], f[i + 5], u[i + 6]); i += 7; break;
      case 5: shadow(c, made.get(u[i + 1]), f[i + 2], f[i + 3], f[i + 4], f[i + 5], f[i + 6], f[i + 7], u[i + 8]); i += 9; break;
      case 6: line(c, f[i + 1], f[i + 2], f[i + 3], f[i + 4], f[i + 5], u[i + 6]); i += 7; break;
      case 7: clip(c, f[i + 1], f[i + 2], f[i + 3], f[i + 4]); i += 5; break;
      case 8: clip(c, 0, 0, -1, -1); i += 1; break;
      case 9: {
        const entry = made.get(u[i + 1]);
        c.drawImage(entry.picture, Math.round(f[i + 2]) - entry.margin, Math.round(f[i + 3]) - entry.margin);
        i += 4;
        break;
      }
      case 10: picture(c, made.get(u[i + 1]), f[i + 2], f[i + 3], f[i + 4], f[i + 5], f[i + 6], u[i + 7]); i += 8; break;
      default: throw new Error("unknown canvas command " + u[i]);
      }
    }
  };
  // Where a command of a list draws, in canvas pixels [left, top, right, bottom]; null for one
  // that draws nothing, undefined when that cannot be told (a picture already dropped).
  const reach = (u, f, i) => {
    const kept = (handle, x, y) => {
      const e = made.get(handle);
      if (!e) return undefined;
      const left = Math.round(x) - e.margin, top = Math.round(y) - e.margin;
      return [left, top, left + e.picture.width, top + e.picture.height];
    };
    switch (u[i]) {
    case 3: case 4: case 10: {
      const at = u[i] === 10 ? i + 1 : i;
      return [f[at + 1], f[at + 2], f[at + 1] + f[at + 3], f[at + 2] + f[at + 4]];
    }
    case 5: case 9: return kept(u[i + 1], f[i + 2], f[i + 3]);
    case 6: {
      const w = f[i + 5];
      return [Math.min(f[i + 1], f[i + 3]) - w, Math.min(f[i + 2], f[i + 4]) - w,
              Math.max(f[i + 1], f[i + 3]) + w, Math.max(f[i + 2], f[i + 4]) + w];
    }
    default: return null;
    }
  };
  // The part of the canvas where this list differs from the last one drawn, command by
  // command; null when the whole canvas is drawn again (a different shape of list, a changed
  // clip or size, something whose place cannot be told).
  const union = (a, b) => a ? [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])] : b;
  const changedPart = (u, f, at, count) => {
    if (!last || last.u.length !== count) return null;
    const lu = last.u, lf = last.f;
    let part = null;
    for (let i = 0; i < count;) {
      const kind = u[at + i];
      if (kind !== lu[i] || !lengths[kind]) return null;
      let same = true;
      for (let k = 1; k < lengths[kind]; ++k) same = same && u[at + i + k] === lu[i + k];
      if (!same) {
        const now = reach(u, f, at + i), before = reach(lu, lf, i);
        if (now === null || before === null || now === undefined || before === undefined) return null;
        part = union(union(part, now), before);
      }
      i += lengths[kind];
    }
    if (!part) return null;
    return [Math.floor(part[0]) - 2, Math.floor(part[1]) - 2, Math.ceil(part[2]) + 2, Math.ceil(part[3]) + 2];
  };
  const offscreen = (width, height) => {
    const picture = document.createElement("canvas");
    picture.width = width;
    picture.height = height;
    return picture;
  };

  return {
    framesDrawn: 0,  // for the frame-time benchmark
    frame(u, f, at, count, changed) {
      if (!changed && !blank) return;
      damage = blank ? null : changedPart(u, f, at, count);
      blank = false;
      play(u, f, at, count);
      const words = u.slice(at, at + count);
      last = {u: words, f: new Float32Array(words.buffer)};
      this.framesDrawn++;
    },
    measure(text, pixels, bold) {
      const c = context();
      c.font = font(pixels, bold);
      return c.measureText(text).width;
    },
    lineSkip(pixels, bold) { return fontMetrics(pixels, bold).height; },
    makeLine(handle, text, pixels, bold, rgba) {
      // Like the desktop's line textures: a line is drawn once into a picture of its own and
      // then copied, which is far cheaper than laying out its glyphs every frame.
      const m = fontMetrics(pixels, bold);
      const margin = Math.ceil(pixels / 4);
      const measuring = context();
      measuring.font = font(pixels, bold);
      const picture = offscreen(Math.max(1, Math.ceil(measuring.measureText(text).width) + 2 * margin),
                                m.height + 2 * margin);
      const p = picture.getContext("2d");
      p.font = font(pixels, bold);
      p.fillStyle = css(rgba);
      p.textBaseline = "alphabetic";
      p.fillText(text, margin, margin + m.ascent);
      made.set(handle, {picture, margin});
    },
    makeShadow(handle, w, h, r, soft, rgba) {
      // A blur costs much more than copying a picture, and a screen's shadows stay the same
      // from frame to frame: each is blurred once into a picture of its own and then copied.
      const margin = Math.ceil(soft * 2);
      const picture = offscreen(w + 2 * margin, h + 2 * margin);
      const p = picture.getContext("2d");
      // The shape itself is drawn off the picture; only its blurred shadow lands on it.
      const away = picture.width + 10;
      p.shadowColor = css(rgba);
      p.shadowBlur = soft;
      p.shadowOffsetX = away;
      p.fillStyle = "#000";
      roundedPath(p, margin - away, margin, w, h, r);
      p.fill();
      made.set(handle, {picture, margin});
    },
    imageFile(handle, file) {
      // Built-in pictures came in the game's files: the browser decodes them from there.
      const image = new Image();
      const entry = {source: image, ready: false};
      const type = /\.png$/i.test(file) ? "image/png" : "image/jpeg";
      const address = URL.createObjectURL(new Blob([FS.readFile(file)], {type}));
      image.onload = () => {
        entry.ready = true;
        URL.revokeObjectURL(address);
      };
      image.src = address;
      made.set(handle, entry);
    },
    imagePixels(handle, rgba, width, height) {
      const source = offscreen(width, height);
      source.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      made.set(handle, {source, ready: true});
    },
    imageReady(handle) { return made.get(handle).ready ? 1 : 0; },
    drop(handle) { made.delete(handle); },
  };
})();
