#!/usr/bin/python3
"""A round on a shared screen, in Debian's chromium: one screen page at 1920x1080, a desktop
master (`qagame --headless --control stdio`) and a phone's browser.

The screen page (`/?screen=ROOM`) watches the master's room. Before the question it shows the
room's QR code, which zbarimg reads back as the join link it shows, and the phone joins through
that link; the cards follow with their marks. With the time limit on, the screen shows the
question and its countdown, and the marks turn as the phone answers. At the reveal it shows one
answer at a time as the master taps 下一个, and the screen reloaded mid-reveal shows the same
answer again, while the phone's own reveal view goes on as before. Screenshots of every state
of the screen are kept in the output folder.

Usage: screen_test.py --dist DIR --qagame PROGRAM --roomd PROGRAM --out DIR
Prints "N passed, N failed" and exits non-zero on any failure."""

import asyncio
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402
from checks import run_script  # noqa: E402
from round_test import PAGE_HOST, make_room, read_qr_code, start_servers, stop_all  # noqa: E402

ROOM = "客厅"
SCREEN = "ScreenCanvas/"
ANSWER = SCREEN + "Reveal/Stage/AnswerBox/Answer"


def card(i, part):
    return SCREEN + ("ScreenCard" if i == 0 else f"ScreenCard ({i})") + "/" + part


async def wait_label(tab, path, text, seconds=15):
    for _ in range(int(seconds * 10)):
        if await tab.label(path) == text:
            return True
        await asyncio.sleep(0.1)
    return False


async def watching(tab, seconds=20):
    """The screen page has loaded and watches the room."""
    return await tab.wait_for(f"window.Module && Module.qaTest && Module.qaTest.shown('{SCREEN}TopBar') "
                              f"&& !Module.qaTest.shown('{SCREEN}Connecting')", seconds)


async def join_phone(c, phone, link):
    await phone.open(link)
    c.check(await phone.wait_shown("PrivateCanvas", 20), "phone: the consent gate")
    await phone.tap("PrivateCanvas/OKButton", touch=True)
    # No profile yet: the link asks for the name first; the player keeps 未命名 and closes it.
    c.check(await phone.wait_shown("ChangePersonalInformationCanvas", 15), "phone: the link asks for a name first")
    await phone.tap("ChangePersonalInformationCanvas/CloseButton", touch=True)
    c.check(await phone.wait_shown("EnterRoomCanvas", 15), "phone: the screen's link opens the join dialog")
    await phone.tap("EnterRoomCanvas/ConfirmButton", touch=True)
    c.check(await phone.wait_shown("RoomCanvas", 10), "phone: joins the room")


def time_limit_on(master):
    master.act("tap", "RoomCanvas/Header/EditorButton")
    master.act("toggle", "RoomCanvas/RoomEditorCanvas/HasTimeLimit", "on")
    return master.act("tap", "RoomCanvas/RoomEditorCanvas/ConfirmButton")


async def play(c, args, out):
    port, roomd, master = start_servers(args, "qagame-web-screen-")
    browser = Browser(host_rules=f"MAP {PAGE_HOST} 127.0.0.1")
    try:
        make_room(c, master, ROOM)

        screen, phone = await browser.tab(), await browser.tab()
        await screen.size(1920, 1080)
        await phone.size(844, 390, mobile=True)
        await screen.open(f"http://{PAGE_HOST}:{port}/?screen={urllib.parse.quote(ROOM)}")
        c.check(await watching(screen), "screen: watches the room")
        c.check(master.wait_shown("RoomCanvas/Header/ScreenMark"), "desktop: the header shows the screen")
        c.check(await screen.label(SCREEN + "TopBar/RoomName") == ROOM, "screen: the room's name")

        # The way in: the QR code reads as the join link shown beside it, with the short code.
        c.check(await screen.wait_shown(SCREEN + "Lobby/QrBack/QrCode"), "screen: the lobby")
        link = await screen.label(SCREEN + "Lobby/Link")
        code = await screen.label(SCREEN + "Lobby/Code")
        c.check(link == f"http://{PAGE_HOST}:{port}/?room={code}" and len(code) == 4,
                f"screen: the join link carries the short code: {link!r}")
        await asyncio.sleep(0.5)  # the frame after the code arrived from the server
        shot = f"{out}/screen-1-lobby.png"
        await screen.screenshot(shot)
        decoded = read_qr_code(shot)
        c.check(decoded == link, f"screen: the QR code reads as the join link: {decoded!r}")

        await join_phone(c, phone, decoded or link)
        c.check(await wait_label(screen, card(1, "Name"), "未命名"), "screen: the phone's card comes")
        c.check(await screen.label(card(0, "Mark")) == "房主" and await screen.label(card(1, "Mark")) == "已就位",
                "screen: the master's and the player's marks")
        c.check(not await screen.shown(card(2, "Name")), "screen: no third card")
        await screen.screenshot(f"{out}/screen-2-cards.png")

        # The question, with the time limit on: its countdown and the marks as answers come.
        c.check(time_limit_on(master), "desktop: the time limit is on")
        await asyncio.sleep(0.5)
        c.check(master.act("tap", "RoomCanvas/GetQuestionButton"), "desktop: draws a question")
        question = master.label("RoomCanvas/GetQuestionCanvasShow/getQuestionConfirm")
        c.check(master.act("tap", "RoomCanvas/GetQuestionCanvasShow/ConfirmButton"), "desktop: sends it")
        c.check(await wait_label(screen, SCREEN + "Answering/QuestionBox/Question", question),
                "screen: the question with its source line")
        c.check("\n\n来自" in question, f"the question has its source line: {question!r}")
        c.check(await screen.shown(SCREEN + "Answering/Countdown"), "screen: the countdown")
        first = await screen.label(SCREEN + "Answering/Countdown/Seconds")
        await asyncio.sleep(1.2)
        later = await screen.label(SCREEN + "Answering/Countdown/Seconds")
        c.check(first.isdigit() and later.isdigit() and 0 < int(later) < int(first) <= 20,
                f"screen: the countdown runs: {first} then {later}")
        c.check(await screen.label(card(1, "Mark")) == "答题中…", "screen: the phone is answering")
        await screen.screenshot(f"{out}/screen-3-question.png")
        c.check(await phone.wait_shown("RoomCanvas/StartAnswerButton", 10), "phone: the question arrives")
        await phone.tap("RoomCanvas/StartAnswerButton", touch=True)
        await phone.tap("RoomCanvas/AnswerNowCanvas/AnsweringInput", touch=True)
        await phone.type("想去看海")
        await phone.tap("RoomCanvas/AnswerNowCanvas/FinishButton", touch=True)
        c.check(await wait_label(screen, card(1, "Mark"), "已作答"), "screen: the phone's answer is marked")
        c.check(await screen.label(SCREEN + "Answering/Answered") == "1 / 2", "screen: one of two answered")
        await screen.screenshot(f"{out}/screen-4-answered.png")

        # The reveal: the master's answer first, then the phone's as the master taps 下一个.
        master.act("tap", "RoomCanvas/StartAnswerButton")
        master.act("type", "RoomCanvas/AnswerNowCanvas/AnsweringInput", "去山顶看日出")
        c.check(master.act("tap", "RoomCanvas/AnswerNowCanvas/FinishButton"), "desktop: answers")
        c.check(await screen.wait_shown(SCREEN + "Reveal/Opening", 15), "screen: the reveal opens")
        await screen.screenshot(f"{out}/screen-5-opening.png")
        c.check(await wait_label(screen, ANSWER, "去山顶看日出"), "screen: the master's answer first")
        await asyncio.sleep(2)
        await screen.screenshot(f"{out}/screen-6-first-answer.png")
        c.check(master.wait_shown("RoomCanvas/ShowAnswerCanvas/ScreenNext"), "desktop: 下一个 in the reveal view")
        c.check(master.act("tap", "RoomCanvas/ShowAnswerCanvas/ScreenNext"), "desktop: taps 下一个")
        c.check(await wait_label(screen, ANSWER, "想去看海"), "screen: the phone's answer next")
        c.check(await screen.label(SCREEN + "Reveal/Stage/BigCard/Counter") == "第 2 / 2 位", "screen: second of two")
        await asyncio.sleep(1)
        await screen.screenshot(f"{out}/screen-7-second-answer.png")
        c.check(await phone.wait_shown("RoomCanvas/ShowAnswerCanvas", 10), "phone: its own reveal view as before")
        c.check(not await phone.shown("RoomCanvas/ShowAnswerCanvas/ScreenNext"), "phone: no 下一个 for a player")

        await screen.reload()
        c.check(await watching(screen), "screen: watches again after the reload")
        c.check(await wait_label(screen, ANSWER, "想去看海"), "screen: the same answer after the reload")
        await asyncio.sleep(2)
        await screen.screenshot(f"{out}/screen-8-after-reload.png")
        await phone.screenshot(f"{out}/phone-reveal.png")
        for tab in (screen, phone):
            for line in tab.console:
                if "exception" in line:
                    c.check(False, "a page threw: " + line)
    finally:
        stop_all(browser, master, roomd)


if __name__ == "__main__":
    run_script(play, ("dist", "qagame", "roomd", "out"), 180)
