#!/usr/bin/python3
"""Pays an order the way a user does: Debian's headless Chromium opens the cashier page it is
given and the pay button is pressed with a real mouse click over the DevTools protocol.

  browser_pay.py <cashier url> --ca <dev CA pem> --work <empty folder> [--timeout s]

The browser gets a throwaway HOME whose NSS database trusts the dev CA (certificate errors are
never ignored) and a fresh profile. One JSON line per step on stdout; exit 0 once the page
shows the order paid, 3 when no browser can start here, 1 on any other failure.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request

NO_BROWSER = 3
FLAGS = [
    "--headless=new", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-extensions", "--disable-breakpad", "--no-pings", "--disable-quic",
    "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
]


def step(name, **fields):
    print(json.dumps({"step": name, **fields}, ensure_ascii=False), flush=True)


def trust_ca(home, ca):
    db = os.path.join(home, ".pki", "nssdb")
    os.makedirs(db, exist_ok=True)
    subprocess.run(["certutil", "-d", "sql:" + db, "-N", "--empty-password"], check=True)
    subprocess.run(["certutil", "-d", "sql:" + db, "-A", "-t", "C,,", "-n", "kes-dev", "-i", ca], check=True)


class Page:
    """One page target over the DevTools protocol."""

    def __init__(self, ws_url):
        import websocket
        self.ws = websocket.create_connection(ws_url, timeout=10, suppress_origin=True)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")


def wait_for(what, probe, deadline):
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError(what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("--ca", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()
    if not args.url.startswith("https://"):
        step("refused", url=args.url)
        return 1
    browser = shutil.which("chromium")
    if not browser:
        step("no-browser", reason="chromium is not installed")
        return NO_BROWSER
    try:
        __import__("websocket")
    except ImportError:
        step("no-browser", reason="python3-websocket is not installed")
        return NO_BROWSER

    deadline = time.monotonic() + args.timeout
    home = os.path.join(args.work, "home")
    profile = os.path.join(args.work, "profile")
    os.makedirs(profile, exist_ok=True)
    trust_ca(home, args.ca)
    env = dict(os.environ, HOME=home)
    log = open(os.path.join(args.work, "chromium.log"), "wb")
    proc = subprocess.Popen([browser, *FLAGS, "--user-data-dir=" + profile, args.url],
                            env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        port_file = os.path.join(profile, "DevToolsActivePort")

        def port():
            if proc.poll() is not None:
                raise ChildProcessError(f"chromium ended with {proc.returncode}")
            try:
                with open(port_file) as f:
                    return int(f.readline().strip() or 0)
            except (OSError, ValueError):
                return 0

        try:
            devtools = wait_for("the DevTools port", port, min(deadline, time.monotonic() + 30))
        except (ChildProcessError, TimeoutError) as e:
            step("no-browser", reason=f"chromium did not start: {e}")
            return NO_BROWSER
        step("browser", port=devtools)

        def page_target():
            with urllib.request.urlopen(f"http://127.0.0.1:{devtools}/json/list", timeout=5) as r:
                for t in json.load(r):
                    if t.get("type") == "page" and t.get("url", "").startswith(args.url):
                        return t
            return None

        target = wait_for("the cashier page", page_target, deadline)
        page = Page(target["webSocketDebuggerUrl"])
        rect = wait_for("the pay button", lambda: page.evaluate(
            "document.readyState === 'complete' && document.getElementById('pay') ?"
            " JSON.stringify(document.getElementById('pay').getBoundingClientRect()) : ''"), deadline)
        box = json.loads(rect)
        x, y = box["x"] + box["width"] / 2, box["y"] + box["height"] / 2
        step("page", url=target["url"], button=[round(x), round(y)])
        for kind in ("mousePressed", "mouseReleased"):
            page.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
        step("pressed")

        def paid_page():
            try:
                return page.evaluate("document.readyState === 'complete' && !!document.getElementById('paid')")
            except RuntimeError:  # the form's navigation is under way
                return False

        wait_for("the paid page", paid_page, deadline)
        step("paid", text=page.evaluate("document.getElementById('paid').textContent"))
        return 0
    except Exception as e:  # any failure is a failed payment, said in one line
        step("failed", error=f"{type(e).__name__}: {e}")
        return 1
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    sys.exit(main())
