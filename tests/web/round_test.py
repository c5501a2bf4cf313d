#!/usr/bin/python3
"""A whole round with two phones' browsers and a desktop device, in Debian's chromium.

The room server serves the page on its WebSocket port (`--web-root`), and the page plays on
the server it came from. The desktop device (`qagame --headless --control stdio`) makes the
room; two browser pages,
each in a browser context of its own (two phones), open the join link, pass the consent gate,
fill in their profiles through the HTML input (Chinese through an input method, an emoji),
and join: the first by the room's name, and it reads the QR code of its invite panel (drawn by
the room server) back as the link the panel shows; the second opens that link, which carries
the room's short code. One page answers the question; the other is closed mid-question and must show up to
the others as an inactive player. After the reveal the first page taps the names, saves an
answer, reads it in the saved list, reloads, and still has its profile and the saved answer.
Screenshots of every browser screen are kept in the output folder.

Usage: round_test.py --dist DIR --qagame PROGRAM --roomd PROGRAM --out DIR
Prints "N passed, N failed" and exits non-zero on any failure."""

import asyncio
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402
from checks import free_port, run_script  # noqa: E402

ROOM = "周末派对"
# The pages open the loopback server under this name: the invite panel of a page that came
# from a loopback address gives no link, since no phone could open it.
PAGE_HOST = "party.test"
APP_KEY = "Qa7rT2mXc9LpW4nZ8bVy3KdH6sJf1GqE5uNw0RoA"
CARD = "RoomCanvas/PeopleCard ({})"


class Desktop:
    """The desktop game on its automation channel (docs/automation.md)."""

    def __init__(self, program, server, data):
        self.process = subprocess.Popen(
            [program, "--headless", "--control", "stdio", "--server", server, "--data-dir", data],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(os.path.join(data, "stderr.log"), "w"),
            text=True, bufsize=1, env=dict(os.environ, QAGAME_APP_KEY=APP_KEY))

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def act(self, *words):
        return self.ask(" ".join(json.dumps(w) if not str(w).isdigit() else str(w) for w in words)) == "ok"

    def label(self, path):
        answer = self.ask("label " + json.dumps(path))
        return json.loads(answer[3:]) if answer.startswith("ok ") else None

    def shown(self, path):
        return self.ask("shown " + json.dumps(path)) == "ok true"

    def wait_shown(self, path, seconds=10):
        return self.ask(f"wait-until-shown {json.dumps(path)} {seconds}") == "ok"

    def open_once_connected(self, button, dialog):
        for _ in range(50):
            self.act("tap", button)
            if self.shown(dialog):
                return True
            if self.shown("Notices/Warning"):
                self.act("tap", "Notices/Warning/CloseButton")
            time.sleep(0.1)
        return False

    def stop(self):
        try:
            self.ask("quit")
            self.process.stdin.close()
            self.process.wait(10)
        except (BrokenPipeError, subprocess.TimeoutExpired, ValueError):
            self.process.kill()
            self.process.wait()


async def join_by_link(c, tab, name, out, typing, touch):
    await tab.open(tab.link)
    c.check(await tab.wait_shown("PrivateCanvas", 20), f"{name}: the consent gate is shown")
    await tab.screenshot(f"{out}/{name}-1-consent.png")
    await tab.tap("PrivateCanvas/OKButton", touch)
    # No profile yet: the link asks for a name first, then opens the join dialog.
    profile = "ChangePersonalInformationCanvas/"
    c.check(await tab.wait_shown("ChangePersonalInformationCanvas", 15),
            f"{name}: the link asks for a name first once connected")
    c.check(not await tab.shown("EnterRoomCanvas"), f"{name}: the join waits for the name")
    await tab.tap(profile + "NameInputField", touch)
    c.check(await tab.evaluate("document.activeElement && document.activeElement.id === 'field'"),
            f"{name}: a real HTML input has the focus over the name field")
    await typing(tab, name)
    await tab.screenshot(f"{out}/{name}-3-typing-name.png")
    await tab.tap(profile + "SignInputField", touch)
    await tab.type("周末一起唱歌🎤")
    c.check(await tab.label(profile + "NameInputField") == name, f"{name}: the name typed in the HTML input")
    await tab.screenshot(f"{out}/{name}-4-profile.png")
    await tab.tap(profile + "PostButton", touch)
    c.check(await tab.label("StartCanvas/WelcomeText") == "欢迎！" + name, f"{name}: the profile is saved")

    c.check(await tab.wait_shown("EnterRoomCanvas", 10), f"{name}: then the link opens the join dialog")
    room = urllib.parse.parse_qs(urllib.parse.urlparse(tab.link).query)["room"][0]
    c.check(await tab.label("EnterRoomCanvas/RoomName") == room, f"{name}: the link fills in the room: {room}")
    await tab.screenshot(f"{out}/{name}-2-join-dialog.png")
    await tab.tap("EnterRoomCanvas/ConfirmButton", touch)
    c.check(await tab.wait_shown("RoomCanvas", 10), f"{name}: joins the room")


def read_qr_code(picture):
    """What zbarimg reads in a picture file; "" when it reads nothing."""
    done = subprocess.run(["zbarimg", "--quiet", "--raw", picture], capture_output=True, text=True, timeout=30)
    return done.stdout.rstrip("\n")


async def invite_panel(c, tab, name, out):
    """The page's invite panel shows the room server's QR code of the link it shows, a link to
    the server the page came from with the room's short code; the link is returned."""
    panel = "RoomCanvas/InviteCanvas/"
    await tab.tap("RoomCanvas/InviteButton")
    c.check(await tab.wait_shown(panel + "Code/QrCode", 10), f"{name}: the invite panel shows a QR code")
    link = await tab.label(panel + "Code/Link")
    code = link.rpartition("?room=")[2]
    c.check(link.startswith(tab.link.partition("?")[0] + "?room=") and len(code) == 4 and code.isalnum(),
            f"{name}: the panel's link carries the room's short code: {link!r}")
    await asyncio.sleep(0.2)  # the frame after the picture arrived
    shot = f"{out}/{name}-5-invite.png"
    await tab.screenshot(shot)
    c.check(read_qr_code(shot) == link, f"{name}: the QR code in the page reads as the link it shows")
    close = await tab.box(panel + "CloseButton")
    box = await tab.box(panel + "Box")
    c.check(close and box and abs((close["x"] + close["w"] / 2) - (box["x"] + box["w"] / 2)) < 1,
            f"{name}: the invite panel's close button is centred")
    await tab.tap(panel + "CloseButton")
    c.check(not await tab.shown("RoomCanvas/InviteCanvas"), f"{name}: the invite panel closes")
    return link


async def type_plain(tab, text):
    await tab.type(text)


async def type_by_input_method(tab, text):
    await tab.compose("xiao", text)


def start_servers(args, prefix):
    """The room server on a free port and the desktop device on it: the port, both processes."""
    port = free_port()
    work = tempfile.mkdtemp(prefix=prefix)
    # The pages come from PAGE_HOST, a name the server cannot tell from a rebound one: it lets
    # them connect only as an allowed origin.
    with open(f"{work}/roomd.toml", "w") as settings:
        settings.write(f'allowed_origins = ["http://{PAGE_HOST}:{port}"]\n')
    # The room server serves the page on its own port; the page plays on the server it came from.
    roomd = subprocess.Popen([args.roomd, "--listen", f"127.0.0.1:{port}", "--web-root", args.dist,
                              "--config", f"{work}/roomd.toml"],
                             stdout=subprocess.DEVNULL, stderr=open(f"{work}/roomd.log", "w"),
                             env=dict(os.environ, QAGAME_APP_KEY=APP_KEY, XDG_CONFIG_HOME=work))
    os.makedirs(f"{work}/desktop", exist_ok=True)
    return port, roomd, Desktop(args.qagame, f"ws://127.0.0.1:{port}", f"{work}/desktop")


def make_room(c, master, room):
    """The desktop device passes the consent gate and makes `room` with the party bank."""
    c.check(master.wait_shown("PrivateCanvas") and master.act("tap", "PrivateCanvas/OKButton"), "desktop: consent")
    c.check(master.open_once_connected("StartCanvas/CreateRoomButton", "CreatRoomCanvas"), "desktop: create dialog")
    master.act("type", "CreatRoomCanvas/RoomNameInputfield", room)
    master.act("toggle", "CreatRoomCanvas/QuestionBankToggles/PartyBank", "on")
    c.check(master.act("tap", "CreatRoomCanvas/ConfirmButton") and master.wait_shown("RoomCanvas"),
            "desktop: the room is made")


def stop_all(browser, master, roomd):
    browser.close()
    master.stop()
    roomd.terminate()
    roomd.wait(10)


async def play(c, args, out):
    roomd_port, roomd, master = start_servers(args, "qagame-web-round-")
    browser = Browser(host_rules=f"MAP {PAGE_HOST} 127.0.0.1")
    try:
        make_room(c, master, ROOM)

        # The laptop opens a link by the room's name; the phone opens the one the laptop's
        # invite panel gives, by the room's short code.
        laptop, phone = await browser.tab(), await browser.tab()
        laptop.link = f"http://{PAGE_HOST}:{roomd_port}/?room={urllib.parse.quote(ROOM)}"
        await laptop.size(1280, 720)
        await phone.size(844, 390, mobile=True)
        await join_by_link(c, laptop, "小红", out, type_plain, touch=False)
        phone.link = await invite_panel(c, laptop, "小红", out)
        await join_by_link(c, phone, "小蓝", out, type_by_input_method, touch=True)
        await laptop.screenshot(f"{out}/小红-5-room.png")
        await phone.screenshot(f"{out}/小蓝-5-room.png")

        # The master draws; the question reaches both pages.
        time.sleep(1)
        c.check(master.act("tap", "RoomCanvas/GetQuestionButton"), "desktop: draws a question")
        question = master.label("RoomCanvas/GetQuestionCanvasShow/getQuestionConfirm")
        c.check(master.act("tap", "RoomCanvas/GetQuestionCanvasShow/ConfirmButton"), "desktop: sends it")
        for tab, name in ((laptop, "小红"), (phone, "小蓝")):
            c.check(await tab.wait_shown("RoomCanvas/StartAnswerButton", 10), f"{name}: the question arrives")
            c.check(await tab.label("RoomCanvas/Question") == master.label("RoomCanvas/Question"),
                    f"{name}: the same question as the master's")
        await phone.screenshot(f"{out}/小蓝-6-question.png")

        # The phone's tab is closed mid-question: the others see an inactive player.
        phone_card = None
        for i in range(3):
            if await laptop.label(CARD.format(i) + "/PeopleName") == "小蓝":
                phone_card = CARD.format(i)
        box = await laptop.box(phone_card + "/BackGround") if phone_card else None
        before = await laptop.pixel(box["x"] + box["w"] / 2, box["y"] + 6) if box else None
        phone_link = phone.link
        await browser.close_tab(phone)
        faded = False
        for _ in range(100):
            await asyncio.sleep(0.1)
            now = await laptop.pixel(box["x"] + box["w"] / 2, box["y"] + 6) if box else None
            if now and before and now != before:
                faded = True
                break
        c.check(faded, "小红: the closed tab's player card turns inactive")
        await laptop.screenshot(f"{out}/小红-7-inactive-player.png")

        # The phone opens the link again within the parking time: back on its own seat, no
        # second card, the question there to answer.
        phone = await browser.tab(context=phone.context)
        await phone.size(844, 390, mobile=True)
        phone.link = phone_link
        await phone.open(phone.link)
        c.check(await phone.wait_shown("RoomCanvas/StartAnswerButton", 20), "小蓝: reopened, back in the room with the question")
        c.check(not await phone.shown("EnterRoomCanvas") and not await phone.shown("PrivateCanvas"),
                "小蓝: no consent gate and no join dialog on the way back")
        back = False
        for _ in range(100):
            await asyncio.sleep(0.1)
            if box and await laptop.pixel(box["x"] + box["w"] / 2, box["y"] + 6) == before:
                back = True
                break
        c.check(back, "小红: the phone's own card is active again")
        c.check(not await laptop.shown(CARD.format(3) + "/PeopleName"), "小红: no second card for the phone")
        await phone.screenshot(f"{out}/小蓝-7-back-on-its-seat.png")
        await phone.tap("RoomCanvas/StartAnswerButton", True)
        await phone.tap("RoomCanvas/AnswerNowCanvas/AnsweringInput", True)
        await phone.type("我回来了")
        await phone.tap("RoomCanvas/AnswerNowCanvas/FinishButton", True)
        c.check(await phone.wait_shown("RoomCanvas/EdittorAnswerButton", 5), "小蓝: answers on its own card")

        # The laptop answers through the HTML input; the master answers; the reveal follows.
        await laptop.tap("RoomCanvas/StartAnswerButton")
        await laptop.tap("RoomCanvas/AnswerNowCanvas/AnsweringInput")
        await laptop.compose("kanhai", "想去看海")
        await laptop.type("🌊")
        await laptop.screenshot(f"{out}/小红-8-answering.png")
        c.check(await laptop.label("RoomCanvas/AnswerNowCanvas/AnsweringInput") == "想去看海🌊",
                "小红: the answer typed with an input method and an emoji")
        await laptop.tap("RoomCanvas/AnswerNowCanvas/FinishButton")
        master.act("tap", "RoomCanvas/StartAnswerButton")
        master.act("type", "RoomCanvas/AnswerNowCanvas/AnsweringInput", "去山顶看日出")
        c.check(master.act("tap", "RoomCanvas/AnswerNowCanvas/FinishButton"), "desktop: answers")
        c.check(await laptop.wait_shown("RoomCanvas/ShowAnswerCanvas", 20), "小红: the reveal opens")
        await laptop.screenshot(f"{out}/小红-9-reveal.png")
        names = "RoomCanvas/ShowAnswerCanvas/Names/NameButton{}"
        await laptop.tap(names.format(0))
        c.check(await laptop.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer") == "未命名 : 去山顶看日出",
                "小红: tapping the master's name shows his answer")
        await laptop.tap("RoomCanvas/ShowAnswerCanvas/SaveButton")
        await laptop.tap("RoomCanvas/isSaveOrNot/ConfirmButton")
        c.check(await laptop.shown("RoomCanvas/SaveSuccess"), "小红: the answer is saved")
        await laptop.screenshot(f"{out}/小红-10-saved.png")
        await laptop.tap("RoomCanvas/SaveSuccess/CloseButton")
        if phone_card:
            await laptop.tap(names.format(int(phone_card[-2])))
            c.check(await laptop.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer") == "小蓝 : 我回来了",
                    "小红: the phone's answer is on its own, only name")
        await laptop.tap("RoomCanvas/ShowAnswerCanvas/CloseButton")
        await laptop.tap("RoomCanvas/Header/ExitButton")
        await laptop.tap("RoomCanvas/ExitWarning/ConfirmButton")
        c.check(await laptop.wait_shown("StartCanvas"), "小红: back on the start screen")

        async def saved_list(stage):
            await laptop.tap("StartCanvas/SavedAnswersButton")
            row = await laptop.label("OtherAnswerCanvas/List/Row0/Answer")
            c.check(row == "未命名 答 ： " + question, f"小红: the saved list shows the answer ({stage}): {row!r}")
            await laptop.screenshot(f"{out}/小红-11-saved-list-{stage}.png")
            await laptop.tap("OtherAnswerCanvas/CloseButton")

        await saved_list("before-reload")
        await laptop.reload()
        c.check(await laptop.wait_shown("StartCanvas", 20), "小红: the page starts again")
        c.check(await laptop.label("StartCanvas/WelcomeText") == "欢迎！小红", "小红: the profile survives a reload")
        # The address still holds the link, so the join dialog opens again once connected.
        c.check(await laptop.wait_shown("EnterRoomCanvas", 15), "小红: after the reload the link opens the dialog again")
        await laptop.tap("EnterRoomCanvas/CloseButton")
        await saved_list("after-reload")
        await laptop.size(390, 844, mobile=True)
        await asyncio.sleep(0.3)
        await laptop.screenshot(f"{out}/小红-12-phone-upright.png")
        box = await laptop.box("StartCanvas/EnterRoomButton")
        c.check(box and box["y"] > 0 and box["x"] >= 0 and box["x"] + box["w"] <= 390 and box["w"] > 300,
                "小红: held upright, the upright layout spans the width")
        await laptop.size(844, 390, mobile=True)
        await asyncio.sleep(0.3)
        box = await laptop.box("StartCanvas/EnterRoomButton")
        c.check(box and box["x"] > 300 and box["x"] + box["w"] <= 844, "小红: turned sideways, the sideways layout again")

        # 退出游戏: the page cannot close itself; it says the game has ended and offers a new start.
        await laptop.tap("StartCanvas/QuitButton")
        ended = await laptop.wait_for("!document.getElementById('ended').hidden", 5)
        c.check(ended and "游戏已结束" in await laptop.evaluate("document.getElementById('ended').innerText"),
                "小红: after 退出游戏 the page says the game has ended")
        await laptop.screenshot(f"{out}/小红-13-ended.png")
        await laptop.evaluate("document.getElementById('again').click()")
        c.check(await laptop.wait_shown("StartCanvas", 20), "小红: 重新开始 starts the game again")
        for line in laptop.console:
            if "exception" in line:
                c.check(False, "a page threw: " + line)
    finally:
        stop_all(browser, master, roomd)


if __name__ == "__main__":
    run_script(play, ("dist", "qagame", "roomd", "out"), 240)
