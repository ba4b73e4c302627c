#!/usr/bin/env python3
"""Loads a page in headless Chromium over the DevTools pipe, records every
request the page makes (Network.requestWillBeSent of its own target) and
takes a screenshot of the whole page.
    html-render.py PAGE SHOT PROFILE
Prints the requests' URLs, one per line. The browser gets a proxy on a
closed loopback port and a resolver that finds no name, so neither the page
nor the browser's own background requests can reach beyond this machine."""
import base64, json, os, subprocess, sys, time

page, shot, profile = sys.argv[1], sys.argv[2], sys.argv[3]
to_chrome_r, to_chrome_w = os.pipe()
from_chrome_r, from_chrome_w = os.pipe()

def child_fds():
    os.dup2(to_chrome_r, 3)
    os.dup2(from_chrome_w, 4)

env = dict(os.environ, HOME=profile)
browser = subprocess.Popen(
    ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
     "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-extensions",
     "--proxy-server=127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND", "--hide-scrollbars",
     "--user-data-dir=" + os.path.join(profile, "chromium"), "--remote-debugging-pipe", "about:blank"],
    preexec_fn=child_fds, pass_fds=(3, 4), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(to_chrome_r)
os.close(from_chrome_w)
buffer = b""
next_id = 0
events = []

def receive(deadline):
    global buffer
    while b"\0" not in buffer:
        if time.time() > deadline:
            raise SystemExit("html-render: no answer from chromium in time")
        chunk = os.read(from_chrome_r, 65536)
        if not chunk:
            raise SystemExit("html-render: chromium closed the pipe")
        buffer += chunk
    message, buffer = buffer.split(b"\0", 1)
    return json.loads(message)

def call(method, params=None, session=None, timeout=60):
    global next_id
    next_id += 1
    message = {"id": next_id, "method": method, "params": params or {}}
    if session:
        message["sessionId"] = session
    os.write(to_chrome_w, json.dumps(message).encode() + b"\0")
    deadline = time.time() + timeout
    while True:
        answer = receive(deadline)
        if answer.get("id") == next_id:
            if "error" in answer:
                raise SystemExit("html-render: %s: %s" % (method, answer["error"]))
            return answer.get("result", {})
        events.append(answer)

def wait_for(method, session, timeout=60):
    deadline = time.time() + timeout
    for e in events:
        if e.get("method") == method and e.get("sessionId") == session:
            return
    while True:
        e = receive(deadline)
        events.append(e)
        if e.get("method") == method and e.get("sessionId") == session:
            return

try:
    target = call("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    call("Network.enable", session=session)
    call("Page.enable", session=session)
    call("Emulation.setDeviceMetricsOverride", {"width": 1100, "height": 1400, "deviceScaleFactor": 1,
                                                "mobile": False}, session=session)
    call("Page.navigate", {"url": "file://" + os.path.abspath(page)}, session=session)
    wait_for("Page.loadEventFired", session)
    # The whole page; the raw sections are folded, so it stays short.
    size = call("Page.getLayoutMetrics", session=session)["cssContentSize"]
    clip = {"x": 0, "y": 0, "width": 1100, "height": min(4000, int(size["height"])), "scale": 1}
    picture = call("Page.captureScreenshot", {"format": "png", "clip": clip, "captureBeyondViewport": True},
                   session=session)["data"]
    with open(shot, "wb") as f:
        f.write(base64.b64decode(picture))
    for e in events:
        if e.get("method") == "Network.requestWillBeSent" and e.get("sessionId") == session:
            print(e["params"]["request"]["url"])
    try:
        call("Browser.close", timeout=10)
    except SystemExit:
        pass
finally:
    try:
        browser.wait(timeout=20)
    except subprocess.TimeoutExpired:
        browser.kill()
        browser.wait()
