#!/usr/bin/python3
"""Size and speed of the page, printed (a benchmark, not a test).

- the compressed download: every file of the build's page (qagame.wasm, qagame.js, qagame.data,
  index.html, the sounds and icons), as its gzip and as its brotli twin, added up;
- page load to the first drawn frame on loopback: a fresh headless chromium opens the page
  from a static server on 127.0.0.1 (the browser's own clock, from navigation start), five
  times, median and worst;
- first and second visit over an emulated slow phone network (chromium's throttling at
  1.6 Mbit/s down, 750 kbit/s up, 150 ms latency), the page served by the room server as players
  get it (compressed twins, the digested files cached for a year), over http and over https
  (a self-signed certificate; there the service worker keeps the files): the first frame of a
  fresh browser, then of the same browser opening the page again, with what the second visit
  fetched from the network, and over https a third start with the network gone;
- frame time of the reveal view in headless chromium (bench/web/RevealPage.cpp) while answers
  arrive: median, p99 and worst of 600 frames, and median and p99 of those that were drawn again
  (a frame that looks like the one before is not); at 1280x720, then on a phone held upright
  (390x844) and sideways (844x390) at device pixel ratio 3 with the CPU slowed down 4x.

Each time is printed with the load average and the cores the browser may use (e.g. run it as
`taskset -c 0-2 bench/web/run.py` on cores kept free of builds). Usage: bench/web/run.py
[BUILD_WEB_FOLDER [ROOMD]] (ROOMD: build/release/roomservice/qagame-roomd unless given), after
  QA_WEB_TARGETS="qagame_reveal_bench qagame_reveal_bench_page" scripts/build-web"""

import asyncio
import functools
import http.server
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from browser import Browser  # noqa: E402


def compressed_size(dist):
    """Raw, gzip and brotli bytes of the files a first visit takes: those the build published
    (dist/.published, without the previous build's) and the page, its manifest and its worker,
    each as its twin where it has one, as the room server sends it."""
    names = open(os.path.join(dist, ".published")).read().split() + ["index.html", "manifest.webmanifest", "sw.js"]
    sizes = [0, 0, 0]
    for name in names:
        path = os.path.join(dist, name)
        raw = os.path.getsize(path)
        for i, twin in enumerate(("", ".gz", ".br")):
            sizes[i] += os.path.getsize(path + twin) if os.path.exists(path + twin) else raw
    return sizes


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


# A mid-range phone: chromium's CPU throttling slows the page's thread this many times.
PHONE_CPU_SLOWDOWN = 4


async def page_value(url, value, seconds, phone=None):
    """`value` of the page at `url` in a fresh browser, once the page has set it; on `phone` (its
    width and height in CSS pixels), at device pixel ratio 3 with the CPU slowed down as a
    mid-range phone's."""
    browser = Browser()
    try:
        tab = await browser.tab()
        if phone:
            await tab.call("Emulation.setDeviceMetricsOverride", width=phone[0], height=phone[1], deviceScaleFactor=3,
                           mobile=True)
            await tab.call("Emulation.setCPUThrottlingRate", rate=PHONE_CPU_SLOWDOWN)
        else:
            await tab.size(1280, 720)
        await tab.open(url)
        if not await tab.wait_for(f"window.Module && Module.{value}", seconds):
            raise RuntimeError(f"the page never set {value}: " + "; ".join(tab.console[-5:]))
        return await tab.evaluate(f"Module.{value}")
    finally:
        browser.close()


# Chromium's throttling of a slow phone network, in its units (bytes per second, ms).
SLOW_PHONE = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 750e3 / 8}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_roomd(roomd, dist, work, tls):
    """The room server on a loopback port serving `dist`, over https with a fresh self-signed
    certificate when `tls`; its origin and process."""
    port = free_port()
    args = [roomd, "--listen", f"127.0.0.1:{port}", "--web-root", dist]
    if tls:
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=party.test", "-keyout", f"{work}/key.pem", "-out", f"{work}/cert.pem"],
                       check=True, capture_output=True)
        args += ["--tls-cert", f"{work}/cert.pem", "--tls-key", f"{work}/key.pem"]
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, XDG_CONFIG_HOME=work))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            break
        except OSError:
            time.sleep(0.05)
    return f"{'https' if tls else 'http'}://party.test:{port}", process


async def first_frame(tab, url, seconds):
    """Opens `url` in `tab` (after a blank page, so the old page's figures are gone) and gives
    the page's first frame, in ms from the start of its navigation."""
    await tab.open("about:blank")
    await tab.wait_for("!window.Module", 10)
    await tab.open(url)
    if not await tab.wait_for("window.Module && Module.qaFirstFrame", seconds):
        raise RuntimeError("no first frame: " + "; ".join(tab.console[-5:]))
    return await tab.evaluate("Module.qaFirstFrame")


async def slow_network_visits(roomd, dist, tls):
    """First and second visit of the page over SLOW_PHONE: their first frames, the bytes the
    second one took from the network and whether a service worker ran it."""
    work = tempfile.mkdtemp(prefix="qagame-bench-web-")
    origin, process = start_roomd(roomd, dist, work, tls)
    browser = Browser(host_rules="MAP party.test 127.0.0.1", flags=["--ignore-certificate-errors"] if tls else [])
    try:
        tab = await browser.tab()
        await tab.size(844, 390, mobile=True)
        await tab.call("Network.enable")
        await tab.call("Network.emulateNetworkConditions", **SLOW_PHONE)
        # A server that is not the page's room server: the game's connection fails at once,
        # which does not hold back the first frame.
        url = f"{origin}/?server=ws://127.0.0.1:9"
        first = await first_frame(tab, url, 60)
        if tls:
            await tab.wait_for("navigator.serviceWorker.controller || navigator.serviceWorker.ready.then(() => true)", 30)
        second = await first_frame(tab, url, 30)
        fetched = await tab.evaluate(
            "performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
            ".reduce((n, e) => n + (e.transferSize || 0), 0)")
        worker = await tab.evaluate("!!navigator.serviceWorker && !!navigator.serviceWorker.controller")
        offline = None
        if worker:
            await tab.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                           uploadThroughput=-1)
            offline = await first_frame(tab, url, 30)
        return first, second, fetched, worker, offline
    finally:
        browser.close()
        process.terminate()
        process.wait(10)


def machine():
    """The load and the cores this run had, which the times depend on."""
    return f"load average {os.getloadavg()[0]:.1f}, cores {sorted(os.sched_getaffinity(0))}"


async def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/web"
    dist, bench_page = os.path.join(build, "dist"), os.path.join(build, "bench-page")
    raw, gzipped, brotli = compressed_size(dist)
    print(f"download: {gzipped / 1e6:.2f} MB with the gzip twins, {brotli / 1e6:.2f} MB with the brotli ones"
          f" ({raw / 1e6:.2f} MB raw) for wasm + js + data + page + sounds + icons (target under 4 MB)")
    httpd, port = serve(dist)
    # A server that is not the page's room server: the game's connection fails at once, which
    # does not hold back the first frame.
    times = [await page_value(f"http://127.0.0.1:{port}/?server=ws://127.0.0.1:9", "qaFirstFrame", 20) for _ in range(5)]
    print(f"page load to first frame on loopback: median {statistics.median(times):.0f} ms, worst {max(times):.0f} ms"
          f" over {len(times)} fresh browsers (target under 1500 ms); {machine()}")
    httpd.shutdown()
    roomd = sys.argv[2] if len(sys.argv) > 2 else "build/release/roomservice/qagame-roomd"
    for tls in (False, True):
        first, second, fetched, worker, offline = await slow_network_visits(roomd, dist, tls)
        print(f"slow phone network (1.6 Mbit/s, 150 ms) over {'https' if tls else 'http'}: first visit to first frame"
              f" {first:.0f} ms (target under 5000 ms), second visit {second:.0f} ms (target under 1000 ms), which"
              f" fetched {fetched / 1e3:.1f} kB from the network{', from the service worker' if worker else ''}"
              f"{f', offline start {offline:.0f} ms' if offline is not None else ''}; {machine()}")
    httpd, port = serve(bench_page)
    views = (("headless chromium, 1280x720", None, "target p99 under 8 ms"),
             (f"a phone held upright, 390x844 at 3x, CPU slowed {PHONE_CPU_SLOWDOWN}x", (390, 844),
              "targets p99 under 8 ms, no frame over 50 ms"),
             (f"a phone held sideways, 844x390 at 3x, CPU slowed {PHONE_CPU_SLOWDOWN}x", (844, 390),
              "targets p99 under 8 ms, no frame over 50 ms"))
    for view, phone, target in views:
        figures = await page_value(f"http://127.0.0.1:{port}/", "qaBench", 120, phone)
        print(f"reveal view frame (page step + finished drawing) while answers arrive, {view}: "
              f"p50 {figures['p50']:.2f} ms, p99 {figures['p99']:.2f} ms, worst {figures['worst']:.2f} ms"
              f" over {figures['frames']} frames ({target}); the {figures['drawn']} frames that were drawn again"
              f" (the others looked like the frame before): p50 {figures['drawnP50']:.2f} ms,"
              f" p99 {figures['drawnP99']:.2f} ms; {machine()}")
    httpd.shutdown()


asyncio.run(main())
