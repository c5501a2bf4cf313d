// The browser's side of BrowserCanvas: drawing on the page's <canvas id="game"> in output
// pixels. Bundled into qagame.js before the compiled code.
Module.qaCanvas = (() => {
  const canvas = () => document.getElementById("game");
  let ctx = null;
  const images = new Map();  // handle -> {source, ready}
  const fonts = '"Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC", "PingFang SC", "Microsoft YaHei", ' +
                '"Noto Color Emoji", "Apple Color Emoji", "Segoe UI Emoji", sans-serif';
  const metrics = new Map();
  const shadows = new Map();  // "w,h,r,soft,rgba" -> {picture, margin}
  const lines = new Map();    // size, weight, colour and text -> {picture, pad}

  const css = (rgba) => `rgba(${rgba >>> 24},${(rgba >>> 16) & 255},${(rgba >>> 8) & 255},${(rgba & 255) / 255})`;
  const font = (pixels, bold) => `${bold ? "bold " : ""}${pixels}px ${fonts}`;
  const context = () => {
    if (!ctx) ctx = canvas().getContext("2d", {alpha: false});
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

  return {
    clear(rgba) {
      // One saved state is kept open at all times: the clip lives in it.
      const c = context();
      c.restore();
      c.fillStyle = css(rgba | 255);
      c.fillRect(0, 0, canvas().width, canvas().height);
      c.save();
    },
    rect(x, y, w, h, rgba) {
      const c = context();
      c.fillStyle = css(rgba);
      c.fillRect(x, y, w, h);
    },
    rounded(x, y, w, h, r, rgba) {
      const c = context();
      c.fillStyle = css(rgba);
      if (r <= 0.5) return c.fillRect(x, y, w, h);
      roundedPath(c, x, y, w, h, r);
      c.fill();
    },
    shadow(x, y, w, h, r, soft, rgba) {
      // A blur costs much more than copying a picture, and a screen's shadows stay the same
      // from frame to frame: each is blurred once into a picture of its own and then copied.
      const key = [Math.round(w), Math.round(h), Math.round(r), Math.round(soft), rgba].join(",");
      let made = shadows.get(key);
      if (!made) {
        const margin = Math.ceil(soft * 2);
        const picture = document.createElement("canvas");
        picture.width = Math.round(w) + 2 * margin;
        picture.height = Math.round(h) + 2 * margin;
        const p = picture.getContext("2d");
        // The shape itself is drawn off the picture; only its blurred shadow lands on it.
        const away = picture.width + 10;
        p.shadowColor = css(rgba);
        p.shadowBlur = soft;
        p.shadowOffsetX = away;
        p.fillStyle = "#000";
        roundedPath(p, margin - away, margin, Math.round(w), Math.round(h), r);
        p.fill();
        made = {picture, margin};
        shadows.set(key, made);
        if (shadows.size > 200) shadows.delete(shadows.keys().next().value);
      }
      context().drawImage(made.picture, Math.round(x) - made.margin, Math.round(y) - made.margin);
    },
    line(x1, y1, x2, y2, width, rgba) {
      const c = context();
      c.strokeStyle = css(rgba);
      c.lineWidth = width;
      c.lineCap = "round";
      c.beginPath();
      c.moveTo(x1, y1);
      c.lineTo(x2, y2);
      c.stroke();
    },
    clip(x, y, w, h) {
      const c = context();
      c.restore();
      c.save();
      if (w < 0) return;
      c.beginPath();
      c.rect(x, y, w, h);
      c.clip();
    },
    measure(text, pixels, bold) {
      const c = context();
      c.font = font(pixels, bold);
      return c.measureText(text).width;
    },
    lineSkip(pixels, bold) { return fontMetrics(pixels, bold).height; },
    text(text, pixels, bold, x, y, rgba) {
      // Like the desktop's line textures: a line is drawn once into a picture of its own and
      // then copied, which is far cheaper than laying out its glyphs every frame.
      const key = pixels + (bold ? "b" : "r") + rgba + "|" + text;
      let line = lines.get(key);
      if (line) {
        lines.delete(key);  // kept in order of use: the oldest is dropped first
      } else {
        const m = fontMetrics(pixels, bold);
        const pad = Math.ceil(pixels / 4);
        const picture = document.createElement("canvas");
        const p = picture.getContext("2d");
        p.font = font(pixels, bold);
        picture.width = Math.max(1, Math.ceil(p.measureText(text).width) + 2 * pad);
        picture.height = m.height + 2 * pad;
        p.font = font(pixels, bold);
        p.fillStyle = css(rgba);
        p.textBaseline = "alphabetic";
        p.fillText(text, pad, pad + m.ascent);
        line = {picture, pad};
        if (lines.size >= 400) lines.delete(lines.keys().next().value);
      }
      lines.set(key, line);
      context().drawImage(line.picture, Math.round(x) - line.pad, Math.round(y) - line.pad);
    },
    imageFile(handle, file) {
      const image = new Image();
      const entry = {source: image, ready: false};
      image.onload = () => { entry.ready = true; };
      // Built-in pictures sit in the page's assets folder under the same path as in the game's files.
      image.src = file.replace(/^\/+/, "");
      images.set(handle, entry);
    },
    imagePixels(handle, rgba, width, height) {
      const source = document.createElement("canvas");
      source.width = width;
      source.height = height;
      source.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      images.set(handle, {source, ready: true});
    },
    picture(handle, x, y, w, h, r, tint) {
      const entry = images.get(handle);
      if (!entry || !entry.ready) return 0;
      const c = context();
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
      return 1;
    },
    dropImage(handle) { images.delete(handle); },
  };
})();
