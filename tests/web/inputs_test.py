#!/usr/bin/python3
"""The page's failure and input paths in Debian's chromium, one small fixture each: a room
server serving the page and one browser page, its store set up through the page's own local
storage where a case needs saved data.

- the sounds: no audio before the first tap, a running audio context with its clips decoded
  after it (watched by a script the DevTools protocol puts before the page's own);
- paste into the HTML input: a real clipboard paste, cut at the field's character limit, the
  input showing what the field holds;
- the wheel over the answers record list scrolls it, and stops at both ends;
- picture downloads that fail (an address that is not found, a file that is not a picture)
  leave the start screen's picture as it was, as on the desktop; a picture that loads shows;
- a frame whose preferences cannot be written (the storage full) stops the game with a notice
  that says so, and a reload finds everything committed before.

Usage: inputs_test.py --dist DIR --roomd PROGRAM --out DIR
Prints "N passed, N failed" and exits non-zero on any failure."""

import asyncio
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402
from checks import free_port, run_script  # noqa: E402
from round_test import APP_KEY  # noqa: E402

PROFILE = "ChangePersonalInformationCanvas/"
RECORDS = "MyAnswerRecordCanvas/content/Item ({})"


class Page:
    """One browser page on the room server at `origin`, and its store in local storage."""

    def __init__(self, tab, origin):
        self.tab = tab
        self.origin = origin

    async def start(self, consent=True):
        await self.tab.open(self.origin + "/")
        assert await self.tab.wait_shown("PrivateCanvas" if consent else "StartCanvas", 20), "the page did not start"
        if consent:
            await self.tab.tap("PrivateCanvas/OKButton")
            assert await self.tab.wait_shown("StartCanvas", 10), "no start screen after the consent"

    async def prefix(self):
        """The local storage prefix of the page's preferences ("qagame:<store>:v:")."""
        keys = await self.tab.evaluate("Object.keys(localStorage)")
        return next(k[: k.index(":v:") + 3] for k in keys if k.startswith("qagame:") and ":v:" in k)

    async def store(self, values):
        """Writes preferences as the page's store keeps them, then starts the page again."""
        prefix = await self.prefix()
        items = {prefix + k: ("i" + str(v) if isinstance(v, int) else "s" + v) for k, v in values.items()}
        await self.tab.evaluate(f"(() => {{ const all = {json.dumps(items)};"
                                " for (const k of Object.keys(all)) localStorage.setItem(k, all[k]); })()")
        await self.start(consent=False)

    async def failure(self):
        return await self.tab.evaluate("(() => { const b = document.getElementById('failure');"
                                       " return b.hidden ? '' : b.textContent; })()")


# Put in front of the page's own scripts: every audio context the page makes is kept where the
# test can read it, with the number of clips decoded in it.
AUDIO_WATCH = """(() => {
  const Real = window.AudioContext;
  window.qaAudioSeen = [];
  window.AudioContext = class extends Real {
    constructor(...options) { super(...options); this.decoded = 0; window.qaAudioSeen.push(this); }
    decodeAudioData(bytes) { return super.decodeAudioData(bytes).then((b) => { this.decoded++; return b; }); }
  };
})();"""


async def sounds(c, page):
    tab = page.tab
    await tab.call("Page.addScriptToEvaluateOnNewDocument", source=AUDIO_WATCH)
    await tab.open(page.origin + "/")
    c.check(await tab.wait_shown("PrivateCanvas", 20), "the page starts")
    await asyncio.sleep(0.3)
    c.check(await tab.evaluate("qaAudioSeen.length") == 0, "no audio before the first tap")
    await tab.tap("PrivateCanvas/OKButton")
    c.check(await tab.evaluate("qaAudioSeen.length") == 1, "the first tap makes an audio context")
    c.check(await tab.wait_for("qaAudioSeen[0].state === 'running' && qaAudioSeen[0].currentTime > 0", 5),
            "the audio context runs: its clock moves")
    c.check(await tab.wait_for("qaAudioSeen[0].decoded === 2", 5), "the game's two sound clips are decoded in it")
    await tab.tap("StartCanvas/ProfileButton")
    await tab.tap(PROFILE + "CloseButton")
    c.check(await tab.evaluate("qaAudioSeen.length") == 1, "later taps make no second audio context")


async def paste(c, page, out):
    tab = page.tab
    await tab.call("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"],
                   origin=page.origin, browserContextId=tab.context)
    await tab.call("Emulation.setFocusEmulationEnabled", enabled=True)

    async def paste_text(text):
        await tab.evaluate(f"navigator.clipboard.writeText({json.dumps(text)})")
        for kind in ("keyDown", "keyUp"):
            await tab.call("Input.dispatchKeyEvent", type=kind, key="v", code="KeyV", modifiers=2,
                           windowsVirtualKeyCode=86, commands=["paste"] if kind == "keyDown" else [])
        await asyncio.sleep(0.2)

    field = PROFILE + "NameInputField"
    shown = "document.getElementById('field') && document.getElementById('field').value"
    await tab.tap("StartCanvas/ProfileButton")
    await tab.tap(field)
    # The name field takes 12 characters; the pasted text has 15, emoji and ideographs among them.
    await paste_text("周末🎤派对一起来玩吧ABCDEF")
    c.check(await tab.label(field) == "周末🎤派对一起来玩吧AB", f"a paste is cut at the field's limit: {await tab.label(field)!r}")
    c.check(await tab.evaluate(shown) == "周末🎤派对一起来玩吧AB", "the HTML input shows what the field holds")
    await tab.screenshot(f"{out}/paste-1-cut.png")
    # Everything selected and typed over, then a paste after the typed text.
    await tab.call("Input.dispatchKeyEvent", type="keyDown", key="a", code="KeyA", modifiers=2,
                   windowsVirtualKeyCode=65, commands=["selectAll"])
    await tab.call("Input.dispatchKeyEvent", type="keyUp", key="a", code="KeyA", modifiers=2, windowsVirtualKeyCode=65)
    await tab.type("小红")
    await paste_text("一二三四五六七八九十")
    c.check(await tab.label(field) == "小红一二三四五六七八九十", f"pasted after typed text, to the limit: {await tab.label(field)!r}")
    await tab.tap(PROFILE + "CloseButton")


async def wheel(c, page, out):
    tab = page.tab
    await page.store({f"PersonalQuestion{i}": f"第{i}个回答" for i in range(12)})
    await tab.tap("StartCanvas/RecordButton")
    c.check(await tab.wait_shown(RECORDS.format(0), 5), "the record list shows its rows")
    first = (await tab.box(RECORDS.format(0)))["y"]
    await tab.wheel("MyAnswerRecordCanvas/content", 1)
    moved = (await tab.box(RECORDS.format(0)))["y"]
    c.check(moved < first, f"a wheel notch towards the player scrolls the list up: {first} -> {moved}")
    await tab.wheel("MyAnswerRecordCanvas/content", 30)
    content = await tab.box("MyAnswerRecordCanvas/content")
    last = await tab.box(RECORDS.format(11))
    await tab.screenshot(f"{out}/wheel-1-end.png")
    c.check(last and abs(last["y"] + last["h"] - (content["y"] + content["h"])) < 14,
            f"the list stops with its last row at the bottom: {last} in {content}")
    await tab.wheel("MyAnswerRecordCanvas/content", -60)
    c.check((await tab.box(RECORDS.format(0)))["y"] == first, "wheeled back, the list stops at its top")
    await tab.tap("MyAnswerRecordCanvas/CloseButton")


async def pictures(c, page, out):
    tab = page.tab
    photo = await tab.box("StartCanvas/ProfilePhoto")
    centre = (photo["x"] + photo["w"] / 2, photo["y"] + photo["h"] / 2)
    built_in = await tab.pixel(*centre)
    profile = {"SavedName": "小红", "SavedSex": 0, "SavedSignature": "周末一起唱歌", "SavedProfilePhoto": 0}
    for what, address in (("an address that is not found", "/no-such-picture.png"),
                          ("a file that is not a picture", "/index.html")):
        await page.store(dict(profile, Avatar=page.origin + address))
        await asyncio.sleep(1.5)
        c.check(await tab.pixel(*centre) == built_in, f"{what}: the start screen keeps its picture")
        c.check(await page.failure() == "", f"{what}: the game plays on")
    await tab.screenshot(f"{out}/picture-1-failed.png")
    await page.store(dict(profile, Avatar=page.origin + "/qr?side=200&text=avatar"))
    shows = False
    for _ in range(30):
        if await tab.pixel(*centre) != built_in:
            shows = True
            break
        await asyncio.sleep(0.1)
    c.check(shows, "a picture that loads is shown in its place")
    await tab.screenshot(f"{out}/picture-2-loaded.png")


async def full_store(c, page, out):
    tab = page.tab
    await page.store({"SavedName": "小红", "SavedSex": 0, "SavedSignature": "周末一起唱歌", "SavedProfilePhoto": 1})
    c.check(await tab.label("StartCanvas/WelcomeText") == "欢迎！小红", "the stored profile is read")
    # Fill the origin's storage to the last character.
    await tab.evaluate("""(() => {
        let n = 0;
        for (let size = 1 << 20; size >= 1; size = size >> 1) {
            const filler = "x".repeat(size);
            for (;;) { try { localStorage.setItem("filler" + n, filler); n++; } catch (e) { break; } }
        }
        return n; })()""")
    await tab.tap("StartCanvas/ProfileButton")
    await tab.tap(PROFILE + "NameInputField")
    await tab.type("小绿")
    await tab.tap(PROFILE + "PostButton")
    stopped = await tab.wait_for("!document.getElementById('failure').hidden", 5)
    text = await page.failure()
    await tab.screenshot(f"{out}/store-1-full.png")
    c.check(stopped and "storage is full" in text, f"a frame that cannot be written stops the game and says so: {text!r}")
    await tab.evaluate("(() => { for (const k of Object.keys(localStorage))"
                       " if (k.startsWith('filler')) localStorage.removeItem(k); })()")
    await page.start(consent=False)
    c.check(await tab.label("StartCanvas/WelcomeText") == "欢迎！小红",
            "after a reload the profile is the one committed before; the refused frame left nothing")


async def run(c, args, out):
    port = free_port()
    work = tempfile.mkdtemp(prefix="qagame-web-inputs-")
    roomd = subprocess.Popen([args.roomd, "--listen", f"127.0.0.1:{port}", "--web-root", args.dist],
                             stdout=subprocess.DEVNULL, stderr=open(f"{work}/roomd.log", "w"),
                             env=dict(os.environ, QAGAME_APP_KEY=APP_KEY, XDG_CONFIG_HOME=work))
    browser = Browser()
    origin = f"http://127.0.0.1:{port}"
    try:
        for case in (sounds, paste, wheel, pictures, full_store):
            tab = await browser.tab()
            await tab.size(1280, 720)
            page = Page(tab, origin)
            try:
                if case is sounds:
                    await case(c, page)
                else:
                    await page.start()
                    await case(c, page, out)
            except Exception as e:  # one case that cannot go on is a failure; the others still run
                c.check(False, f"{case.__name__} stopped: {type(e).__name__}: {e}")
            for line in tab.console:
                if "exception" in line:
                    c.check(False, f"{case.__name__}: the page threw: {line}")
            await browser.close_tab(tab)
    finally:
        browser.close()
        roomd.terminate()
        roomd.wait(10)


if __name__ == "__main__":
    run_script(run, ("dist", "roomd", "out"), 120)
