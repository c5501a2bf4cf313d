#!/usr/bin/python3
"""A round on two phones' browsers and a desktop host, in Debian's chromium with phone
emulation (touch, device pixel ratio 3): one phone held upright (390x844), one sideways
(844x390). The desktop device makes the room; the phones join by the link.

- The HTML input over a focused field: its text at least 16 CSS pixels (a phone's browser
  zooms into a smaller one), and exactly over the drawn field.
- The keyboard, emulated as a phone's browser shows it (the window's height shrinks while the
  field has the focus): the canvas keeps its size, the dialog is lifted so that its field and
  its confirming button are in the part still visible, and the HTML input follows the field.
- The upright phone turns sideways mid-answer and mid-reveal and back: the typed text, the
  focus and the reveal stay.
- The safe areas of a notched phone: the game keeps out of them.

Screenshots of every screen, in both orientations, are kept in the output folder.

Usage: phone_test.py --dist DIR --qagame PROGRAM --roomd PROGRAM --out DIR
Prints "N passed, N failed" and exits non-zero on any failure."""

import asyncio
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402
from checks import run_script  # noqa: E402
from round_test import ROOM, start_servers, stop_all  # noqa: E402

UPRIGHT = (390, 844)
SIDEWAYS = (844, 390)
KEYBOARD = 0.55  # of the screen's height an on-screen keyboard takes
PROFILE = "ChangePersonalInformationCanvas/"
ANSWER = "RoomCanvas/AnswerNowCanvas/"
REVEAL = "RoomCanvas/ShowAnswerCanvas/"
INPUT = "document.getElementById('field')"


async def hold(tab, size, keyboard=False):
    """The phone held at `size`; with the keyboard up, the window is that much shorter."""
    width, height = size
    if keyboard:
        height = round(height * (1 - KEYBOARD))
    await tab.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=3, mobile=True)
    tab.held = size
    await asyncio.sleep(0.4)


async def shoot(tab, out, name, step):
    """The screen as it is, then turned the other way and back: every screen in both orientations."""
    turned = SIDEWAYS if tab.held == UPRIGHT else UPRIGHT
    here = "upright" if tab.held == UPRIGHT else "sideways"
    there = "sideways" if here == "upright" else "upright"
    await tab.screenshot(f"{out}/{name}-{step}-{here}.png")
    held = tab.held
    await hold(tab, turned)
    await tab.screenshot(f"{out}/{name}-{step}-{there}.png")
    await hold(tab, held)


async def input_rect(tab):
    return await tab.evaluate(f"(() => {{ const i = {INPUT}; if (!i) return null; const r = i.getBoundingClientRect();"
                              " return {x: r.x, y: r.y, w: r.width, h: r.height,"
                              " font: parseFloat(getComputedStyle(i).fontSize),"
                              " focused: document.activeElement === i, value: i.value}; })()")


def over(field, html, slack=1.0):
    """Whether the HTML input lies exactly over the drawn field: over all of it, or of a
    multi-line field with a limit all but its remaining-characters line at the bottom, which
    stays drawn in view."""
    if not field or not html or any(abs(field[k] - html[k]) > slack for k in ("x", "y", "w")):
        return False
    return abs(field["h"] - html["h"]) <= slack or (field.get("counter") and html["h"] < field["h"] - slack)


async def field_box(tab, field):
    box = await tab.box(field)
    if box:
        box["counter"] = field.endswith("AnsweringInput")
    return box


async def check_input(c, tab, name, field):
    drawn, html = await field_box(tab, field), await input_rect(tab)
    c.check(html and html["focused"], f"{name}: the HTML input has the focus over {field}")
    c.check(html and html["font"] >= 16, f"{name}: the input's text is at least 16 CSS px: {html and html['font']}")
    c.check(over(drawn, html), f"{name}: the HTML input lies exactly over the drawn field: {drawn} / {html}")


async def with_keyboard(c, tab, name, field, button, out, step):
    """The keyboard up over a focused field, then down again."""
    size = tab.held
    before = await tab.box(field)
    await hold(tab, size, keyboard=True)
    visible = round(size[1] * (1 - KEYBOARD))
    canvas = await tab.evaluate("document.getElementById('game').clientHeight")
    c.check(canvas == size[1], f"{name}: the keyboard squeezes nothing, the canvas keeps {size[1]} px: {canvas}")
    drawn, confirm = await field_box(tab, field), await tab.box(button)
    c.check(drawn and 0 <= drawn["y"] and drawn["y"] + drawn["h"] <= visible,
            f"{name}: the field is above the keyboard (0..{visible}): {drawn}")
    c.check(confirm and 0 <= confirm["y"] and confirm["y"] + confirm["h"] <= visible,
            f"{name}: its button is above the keyboard (0..{visible}): {confirm}")
    c.check(await tab.evaluate(f"Module.qaTest.reachable({json_text(button)})"), f"{name}: and a tap reaches it")
    c.check(over(drawn, await input_rect(tab)), f"{name}: the HTML input moved with the field")
    await tab.screenshot(f"{out}/{name}-{step}-keyboard.png")
    await hold(tab, size)
    c.check(over(await tab.box(field), before), f"{name}: the keyboard gone, the dialog is back in its place")


def json_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


async def join(c, tab, name, out):
    await tab.open(tab.link)
    c.check(await tab.wait_shown("PrivateCanvas", 20), f"{name}: the consent gate is shown")
    await shoot(tab, out, name, "1-consent")
    await tab.tap("PrivateCanvas/OKButton", touch=True)
    # No profile yet: the link asks for a name first; the editor opens with the keyboard in it.
    c.check(await tab.wait_shown(PROFILE[:-1], 15), f"{name}: the link asks for a name first once connected")
    await asyncio.sleep(0.2)
    await check_input(c, tab, name, PROFILE + "NameInputField")
    await tab.type("小" + name[0])
    await tab.tap(PROFILE + "SignInputField", touch=True)
    await tab.type("周末一起唱歌🎤")
    await shoot(tab, out, name, "2-profile")
    await with_keyboard(c, tab, name, PROFILE + "SignInputField", PROFILE + "PostButton", out, "2-profile")
    await tab.tap(PROFILE + "PostButton", touch=True)
    c.check(await tab.wait_shown("EnterRoomCanvas", 10), f"{name}: then the link opens the join dialog")
    await asyncio.sleep(0.2)
    field = "EnterRoomCanvas/RoomName"
    c.check(await tab.label(field) == ROOM, f"{name}: the link fills in the room's name")
    await check_input(c, tab, name, field)
    await shoot(tab, out, name, "3-join")
    await with_keyboard(c, tab, name, field, "EnterRoomCanvas/ConfirmButton", out, "3-join")
    await tab.tap("EnterRoomCanvas/ConfirmButton", touch=True)
    c.check(await tab.wait_shown("RoomCanvas", 10), f"{name}: joins the room")
    await asyncio.sleep(0.3)
    await shoot(tab, out, name, "4-room")


async def answer(c, tab, name, text, out, turn):
    c.check(await tab.wait_shown("RoomCanvas/StartAnswerButton", 10), f"{name}: the question arrives")
    await tab.tap("RoomCanvas/StartAnswerButton", touch=True)
    field = ANSWER + "AnsweringInput"
    await asyncio.sleep(0.2)
    await check_input(c, tab, name, field)
    half = len(text) // 2
    await tab.type(text[:half])
    await with_keyboard(c, tab, name, field, ANSWER + "FinishButton", out, "5-answer")
    if turn:
        await hold(tab, SIDEWAYS)
        await tab.screenshot(f"{out}/{name}-5-answer-turned.png")
        html = await input_rect(tab)
        c.check(await tab.label(field) == text[:half] and html and html["value"] == text[:half],
                f"{name}: turned mid-answer, the typed text stays: {await tab.label(field)!r}")
        c.check(html and html["focused"], f"{name}: and the field keeps the focus")
        c.check(over(await field_box(tab, field), html), f"{name}: the HTML input follows the field when turned")
        await tab.type(text[half:])
        await hold(tab, UPRIGHT)
    else:
        await tab.type(text[half:])
    c.check(await tab.label(field) == text, f"{name}: the whole answer typed: {await tab.label(field)!r}")
    await shoot(tab, out, name, "5-answer")
    await tab.tap(ANSWER + "FinishButton", touch=True)


async def reveal(c, tab, name, out, turn):
    c.check(await tab.wait_shown(REVEAL[:-1], 20), f"{name}: the reveal opens")
    await asyncio.sleep(0.3)
    await tab.tap(REVEAL + "Names/NameButton0", touch=True)
    shown = await tab.label(REVEAL + "ShowAnswer")
    c.check(shown == "未命名 : 去山顶看日出", f"{name}: the master's answer is shown: {shown!r}")
    if turn:
        await hold(tab, SIDEWAYS)
        c.check(await tab.shown(REVEAL[:-1]) and await tab.label(REVEAL + "ShowAnswer") == shown,
                f"{name}: turned mid-reveal, the reveal and the shown answer stay")
        await tab.screenshot(f"{out}/{name}-6-reveal-turned.png")
        await hold(tab, UPRIGHT)
    await shoot(tab, out, name, "6-reveal")


async def safe_areas(c, tab, out):
    """A notched phone: the game's canvas keeps out of the notch and the home indicator."""
    try:
        await tab.call("Emulation.setSafeAreaInsetsOverride", insets={"top": 47, "bottom": 34, "left": 0, "right": 0})
    except RuntimeError as e:
        print("the safe areas cannot be emulated here:", e, flush=True)
        return
    await asyncio.sleep(0.4)
    r = await tab.evaluate("(() => { const r = document.getElementById('game').getBoundingClientRect();"
                           " return [r.top, r.bottom, innerHeight]; })()")
    c.check(r[0] == 47 and r[2] - r[1] == 34, f"the canvas keeps out of the safe areas: {r}")
    await tab.screenshot(f"{out}/safe-areas.png")
    await tab.call("Emulation.setSafeAreaInsetsOverride", insets={"top": 0, "bottom": 0, "left": 0, "right": 0})


async def play(c, args, out):
    port, roomd, master = start_servers(args, "qagame-web-phone-")
    browser = Browser()
    try:
        c.check(master.wait_shown("PrivateCanvas") and master.act("tap", "PrivateCanvas/OKButton"), "desktop: consent")
        c.check(master.open_once_connected("StartCanvas/CreateRoomButton", "CreatRoomCanvas"), "desktop: create dialog")
        master.act("type", "CreatRoomCanvas/RoomNameInputfield", ROOM)
        c.check(master.act("tap", "CreatRoomCanvas/ConfirmButton") and master.wait_shown("RoomCanvas"),
                "desktop: the room is made")

        link = f"http://127.0.0.1:{port}/?room={urllib.parse.quote(ROOM)}"
        upright, sideways = await browser.tab(), await browser.tab()
        phones = ((upright, "upright", UPRIGHT), (sideways, "sideways", SIDEWAYS))
        for tab, name, size in phones:
            tab.link = link
            await hold(tab, size)
            await tab.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            await join(c, tab, name, out)

        time.sleep(1)
        c.check(master.act("tap", "RoomCanvas/GetQuestionButton"), "desktop: draws a question")
        c.check(master.act("tap", "RoomCanvas/GetQuestionCanvasShow/ConfirmButton"), "desktop: sends it")
        await answer(c, upright, "upright", "想去海边看日落🌅", out, turn=True)
        await answer(c, sideways, "sideways", "周末一起爬山⛰️", out, turn=False)
        master.act("tap", "RoomCanvas/StartAnswerButton")
        master.act("type", "RoomCanvas/AnswerNowCanvas/AnsweringInput", "去山顶看日出")
        c.check(master.act("tap", "RoomCanvas/AnswerNowCanvas/FinishButton"), "desktop: answers")
        await reveal(c, upright, "upright", out, turn=True)
        await reveal(c, sideways, "sideways", out, turn=False)
        await safe_areas(c, upright, out)
        for tab, name, _ in phones:
            for line in tab.console:
                if "exception" in line:
                    c.check(False, f"{name}: the page threw: {line}")
    finally:
        stop_all(browser, master, roomd)


if __name__ == "__main__":
    run_script(play, ("dist", "qagame", "roomd", "out"), 240)
