"""Debian's chromium, headless, driven through its DevTools protocol.

One Browser is one chromium process with a fresh profile folder; each Tab is a page of it with
its own DevTools connection. Everything the tests do to a page goes through what a person
does (pointer and touch events at a place, keys, text typed by the input method) or reads
what the page shows (screenshots, the scene's boxes through the page's test hook)."""

import asyncio
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websockets


class Tab:
    def __init__(self, socket, target_id):
        self.socket = socket
        self.target_id = target_id
        self.next_id = 0
        self.pending = {}
        self.console = []
        self.reader = asyncio.get_event_loop().create_task(self._read())

    async def _read(self):
        try:
            await self._dispatch()
        except websockets.ConnectionClosed:
            pass  # the tab or the browser went away

    async def _dispatch(self):
        async for text in self.socket:
            message = json.loads(text)
            if "id" in message and message["id"] in self.pending:
                self.pending.pop(message["id"]).set_result(message)
            elif message.get("method") == "Runtime.consoleAPICalled":
                args = message["params"]["args"]
                self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
            elif message.get("method") == "Runtime.exceptionThrown":
                self.console.append("exception: " + json.dumps(message["params"]["exceptionDetails"])[:800])

    async def call(self, method, **params):
        self.next_id += 1
        future = asyncio.get_event_loop().create_future()
        self.pending[self.next_id] = future
        await self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        reply = await asyncio.wait_for(future, 30)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply["result"]

    async def evaluate(self, expression):
        result = await self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    async def size(self, width, height, mobile=False):
        await self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                        mobile=mobile)
        if mobile:
            await self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)

    async def open(self, url):
        await self.call("Page.navigate", url=url)

    async def wait_for(self, expression, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                if await self.evaluate(expression):
                    return True
            except RuntimeError:
                pass
            await asyncio.sleep(0.1)
        return False

    async def box(self, path):
        text = await self.evaluate(f"Module.qaTest.box({json.dumps(path)})")
        return json.loads(text) if text else None

    async def shown(self, path):
        return await self.evaluate(f"Module.qaTest.shown({json.dumps(path)})")

    async def label(self, path):
        return await self.evaluate(f"Module.qaTest.label({json.dumps(path)})")

    async def wait_shown(self, path, seconds=10):
        return await self.wait_for(f"window.Module && Module.qaTest && Module.qaTest.shown({json.dumps(path)})", seconds)

    async def reload(self):
        await self.call("Page.reload", ignoreCache=True)

    async def pixel(self, x, y):
        """The canvas colour at a place in CSS pixels."""
        return await self.evaluate(
            f"(() => {{ const c = document.getElementById('game'); const r = window.devicePixelRatio || 1;"
            f" return Array.from(c.getContext('2d').getImageData(Math.round({x} * r), Math.round({y} * r), 1, 1).data); }})()")

    async def placed(self, path, seconds=5):
        """Where an object is drawn, once it is: an object just shown is placed by the frame that
        draws it, which after a reload can come a while after the scene showed it."""
        deadline = time.monotonic() + seconds
        while True:
            box = await self.box(path)
            if box or time.monotonic() > deadline:
                return box
            await asyncio.sleep(0.05)

    async def tap(self, path, touch=False):
        box = await self.placed(path)
        if not box:
            raise AssertionError(f"{path} is not on the page")
        x, y = box["x"] + box["w"] / 2, box["y"] + box["h"] / 2
        if touch:
            for kind in ("touchStart", "touchEnd"):
                points = [{"x": x, "y": y}] if kind == "touchStart" else []
                await self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)
        else:
            for kind in ("mousePressed", "mouseReleased"):
                await self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
        await asyncio.sleep(0.15)

    async def type(self, text):
        await self.call("Input.insertText", text=text)
        await asyncio.sleep(0.1)

    async def compose(self, preedit, text):
        """Types through an input method: an unfinished composition, then the chosen text."""
        await self.call("Input.imeSetComposition", text=preedit, selectionStart=len(preedit), selectionEnd=len(preedit))
        await asyncio.sleep(0.1)
        await self.call("Input.insertText", text=text)
        await asyncio.sleep(0.1)

    async def wheel(self, path, notches):
        """Turns the mouse wheel over an object by `notches` (positive: towards the player)."""
        box = await self.placed(path)
        if not box:
            raise AssertionError(f"{path} is not on the page")
        await self.call("Input.dispatchMouseEvent", type="mouseWheel", x=box["x"] + box["w"] / 2,
                        y=box["y"] + box["h"] / 2, deltaX=0, deltaY=100 * notches)
        await asyncio.sleep(0.15)

    async def key(self, key):
        for kind in ("keyDown", "keyUp"):
            await self.call("Input.dispatchKeyEvent", type=kind, key=key, code=key,
                            windowsVirtualKeyCode={"Enter": 13, "Escape": 27}.get(key, 0))
        await asyncio.sleep(0.1)

    async def screenshot(self, file):
        data = await self.call("Page.captureScreenshot", format="png")
        with open(file, "wb") as out:
            out.write(base64.b64decode(data["data"]))

    async def close(self):
        self.reader.cancel()
        await self.socket.close()


class Browser:
    def __init__(self, host_rules=None, flags=()):
        """host_rules: chromium's resolver rules, e.g. "MAP party.test 127.0.0.1" to open a
        loopback server under a name the page does not take for this machine's own; flags:
        more of chromium's switches."""
        self.profile = tempfile.mkdtemp(prefix="qagame-chromium-")
        args = ["chromium", "--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--remote-debugging-port=0",
                "--remote-allow-origins=*", "--autoplay-policy=no-user-gesture-required",
                f"--user-data-dir={self.profile}", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        if host_rules:
            args.insert(1, f"--host-resolver-rules={host_rules}")
        args[1:1] = list(flags)
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 20
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("chromium did not start")
            time.sleep(0.05)
        self.port = int(open(port_file).read().split()[0])

    def _http(self, path, method="GET"):
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", method=method)
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.loads(reply.read())

    async def _browser_socket(self):
        if not hasattr(self, "control"):
            url = self._http("/json/version")["webSocketDebuggerUrl"]
            self.control = Tab(await websockets.connect(url, max_size=64 * 1024 * 1024), None)
        return self.control

    async def tab(self, context=None):
        """A page in a browser context of its own: its storage is apart from every other tab's,
        like a second phone. With `context` (a closed tab's), the same phone opens a new tab."""
        control = await self._browser_socket()
        if context is None:
            context = (await control.call("Target.createBrowserContext"))["browserContextId"]
        target = (await control.call("Target.createTarget", url="about:blank", browserContextId=context))["targetId"]
        socket = await websockets.connect(f"ws://127.0.0.1:{self.port}/devtools/page/{target}",
                                          max_size=64 * 1024 * 1024)
        tab = Tab(socket, target)
        tab.context = context
        await tab.call("Runtime.enable")
        await tab.call("Page.enable")
        return tab

    async def close_tab(self, tab):
        """Closes the tab as a person closes it: the page goes without a word to its server."""
        await tab.close()
        await self.control.call("Target.closeTarget", targetId=tab.target_id)

    def close(self):
        if hasattr(self, "control"):
            self.control.reader.cancel()
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
