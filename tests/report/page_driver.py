"""Debian's chromium driven through its DevTools pipe (--remote-debugging-pipe): open a page,
evaluate scripts in it, collect the exceptions it raised. No network, a fresh profile."""
import json
import os
import subprocess


class Page:
    def __init__(self, url, profile, size=(1280, 2200)):
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        args = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--remote-debugging-pipe", "--window-size=%d,%d" % size]
        if os.geteuid() == 0:  # the sandbox does not run as root, and a container's /dev/shm is small
            args += ["--no-sandbox", "--disable-dev-shm-usage"]

        def pipes():  # the browser reads commands on fd 3 and writes answers on fd 4
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self._browser = subprocess.Popen(args + ["about:blank"], preexec_fn=pipes, pass_fds=(3, 4),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._out = os.fdopen(to_browser_w, "wb")
        self._in = os.fdopen(from_browser_r, "rb")
        self._next = 0
        self._pending = b""
        self.exceptions = []
        self.session = None
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": size[0], "height": size[1], "deviceScaleFactor": 1, "mobile": size[0] < 600})
        self.call("Page.navigate", {"url": url})
        self.evaluate("new Promise(function (r) { if (document.readyState === 'complete') r(1);"
                      " else addEventListener('load', function () { r(1); }); })")

    def _message(self):
        while b"\0" not in self._pending:
            chunk = os.read(self._in.fileno(), 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self._pending += chunk
        text, self._pending = self._pending.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params or {}}
        if self.session:
            message["sessionId"] = self.session
        self._out.write(json.dumps(message).encode() + b"\0")
        self._out.flush()
        while True:
            m = self._message()
            if m.get("method") == "Runtime.exceptionThrown":
                self.exceptions.append(m["params"]["exceptionDetails"])
            if m.get("id") == self._next:
                if "error" in m:
                    raise RuntimeError("%s: %s" % (method, m["error"]))
                return m["result"]

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True, "returnByValue": True})
        if "exceptionDetails" in r:
            raise RuntimeError("the script raised: %s" % r["exceptionDetails"])
        return r["result"].get("value")

    def close(self):
        try:
            self.session = None
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        self._out.close()
        self._in.close()
        try:
            self._browser.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self._browser.kill()
            self._browser.wait()
