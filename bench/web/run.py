#!/usr/bin/python3
"""Size and speed of the page, printed (a benchmark, not a test).

- the compressed download: every file of the served folder (qagame.wasm, qagame.js, qagame.data,
  index.html, assets/), each compressed with gzip -9 as a web server would send it, added up;
- page load to the first drawn frame on loopback: a fresh headless chromium opens the page
  from a static server on 127.0.0.1 (the browser's own clock, from navigation start), five
  times, median and worst;
- frame time of the reveal view in headless chromium (bench/web/RevealPage.cpp): median, p99
  and worst of 600 frames, and median and p99 of those that were drawn again (a frame that looks
  like the one before is not).

Each time is printed with the load average and the cores the browser may use (e.g. run it as
`taskset -c 0-2 bench/web/run.py` on cores kept free of builds). Usage: bench/web/run.py
[BUILD_WEB_FOLDER], after
  QA_WEB_TARGETS="qagame_reveal_bench qagame_reveal_bench_page" scripts/build-web"""

import asyncio
import functools
import gzip
import http.server
import os
import socket
import statistics
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from browser import Browser  # noqa: E402


def compressed_size(dist):
    total = raw = 0
    for folder, _, files in os.walk(dist):
        for name in files:
            data = open(os.path.join(folder, name), "rb").read()
            raw += len(data)
            total += len(gzip.compress(data, 9))
    return raw, total


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def serve(folder):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    handler = functools.partial(QuietHandler, directory=folder)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, port


async def page_value(url, value, seconds):
    """`value` of the page at `url` in a fresh browser, once the page has set it."""
    browser = Browser()
    try:
        tab = await browser.tab()
        await tab.size(1280, 720)
        await tab.open(url)
        if not await tab.wait_for(f"window.Module && Module.{value}", seconds):
            raise RuntimeError(f"the page never set {value}: " + "; ".join(tab.console[-5:]))
        return await tab.evaluate(f"Module.{value}")
    finally:
        browser.close()


def machine():
    """The load and the cores this run had, which the times depend on."""
    return f"load average {os.getloadavg()[0]:.1f}, cores {sorted(os.sched_getaffinity(0))}"


async def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/web"
    dist, bench_page = os.path.join(build, "dist"), os.path.join(build, "bench-page")
    raw, packed = compressed_size(dist)
    print(f"download: {packed / 1e6:.2f} MB gzip -9 ({raw / 1e6:.2f} MB raw) for wasm + js + data + page + assets"
          f" (target under 4 MB)")
    httpd, port = serve(dist)
    # A server that is not the page's room server: the game's connection fails at once, which
    # does not hold back the first frame.
    times = [await page_value(f"http://127.0.0.1:{port}/?server=ws://127.0.0.1:9", "qaFirstFrame", 20) for _ in range(5)]
    print(f"page load to first frame on loopback: median {statistics.median(times):.0f} ms, worst {max(times):.0f} ms"
          f" over {len(times)} fresh browsers (target under 1500 ms); {machine()}")
    httpd.shutdown()
    httpd, port = serve(bench_page)
    figures = await page_value(f"http://127.0.0.1:{port}/", "qaBench", 60)
    print(f"reveal view frame (page step + finished drawing), headless chromium, 1280x720: "
          f"p50 {figures['p50']:.2f} ms, p99 {figures['p99']:.2f} ms, worst {figures['worst']:.2f} ms"
          f" over {figures['frames']} frames (target p99 under 8 ms); the {figures['drawn']} frames that were drawn again"
          f" (the others looked like the frame before): p50 {figures['drawnP50']:.2f} ms, p99 {figures['drawnP99']:.2f} ms; {machine()}")
    httpd.shutdown()


asyncio.run(main())
