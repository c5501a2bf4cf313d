// The browser's side of BrowserCanvas: drawing on the page's <canvas id="game"> in output
// pixels. Bundled into qagame.js before the compiled code.
Module.qaCanvas = (() => {
  const canvas = () => document.getElementById("game");
  let ctx = null;
  const images = new Map();  // handle -> {source, ready}
  const fonts = '"Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC", "PingFang SC", "Microsoft YaHei", ' +
                '"Noto Color Emoji", "Apple Color Emoji", "Segoe UI Emoji", sans-serif';
  const metrics = new Map();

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
      // The shape itself is drawn far off the canvas; only its blurred shadow lands here.
      const c = context();
      const away = 100000;
      c.save();
      c.shadowColor = css(rgba);
      c.shadowBlur = soft;
      c.shadowOffsetX = away;
      c.fillStyle = "#000";
      roundedPath(c, x - away, y, w, h, r);
      c.fill();
      c.restore();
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
      const c = context();
      c.font = font(pixels, bold);
      c.fillStyle = css(rgba);
      c.textBaseline = "alphabetic";
      c.fillText(text, x, y + fontMetrics(pixels, bold).ascent);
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
