"""A small W3C WebDriver client for driving the program through WebKitWebDriver."""
import base64
import json
import socket
import subprocess
import threading
import time
import urllib.error
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

# Seconds after which a wait gives up: an upper bound for a program that
# hangs, far above what a slow start on a busy machine takes. No wait ends a
# slow but working run.
HUNG = 300


class WebDriverError(Exception):
    pass


class BrowserEnded(WebDriverError):
    """The browser ended before its session started."""


def wait_until(condition, what: str, timeout: float = HUNG):
    """Waits for the condition to hold, as long as a hung program is given; returns its value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    """One WebKitWebDriver process; sessions start the program under test."""

    def __init__(self):
        self.launch()

    def launch(self):
        self.port = free_port()
        self.process = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], stdout=subprocess.DEVNULL,
                                        stderr=None)
        self.url = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + HUNG
        while True:
            try:
                self.request("GET", "/status")
                return
            except (urllib.error.URLError, ConnectionError):
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def request(self, method: str, path: str, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.url + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=HUNG + 60) as response:
                return json.loads(response.read() or b"null").get("value")
        except urllib.error.HTTPError as error:
            detail = error.read().decode(errors="replace")
            raise WebDriverError(f"{method} {path}: {error.code} {detail}") from None

    def session(self, binary: str, args: list[str], ended=lambda: False) -> "Session":
        """Starts the browser and a session on it. `ended` tells whether the browser has ended.

        WebKitWebDriver never notices a browser that ends before its session
        starts, and the request would wait for it as long as it is given. So
        the request runs on a thread of its own and is given up once the
        browser has ended; the driver is then started again for the sessions
        to come, which also ends the request.
        """
        # The driver's own limits for a script and a page load (30 s and 300 s
        # by default) are raised to the same bound, so that they too only end
        # a hung program, and end it before this client gives up on a request.
        limits = {"script": HUNG * 1000, "pageLoad": HUNG * 1000}
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": binary, "args": args},
                                                 "timeouts": limits}}}
        outcome = {}

        def start():
            try:
                outcome["value"] = self.request("POST", "/session", caps)
            except Exception as error:  # noqa: BLE001 (handed to the caller)
                outcome["error"] = error

        request = threading.Thread(target=start, daemon=True)
        request.start()
        while request.is_alive():
            if ended():
                self.close()
                self.launch()
                raise BrowserEnded("the browser ended before its session started")
            request.join(0.05)
        if "error" in outcome:
            raise outcome["error"]
        return Session(self, outcome["value"]["sessionId"])

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Element:
    def __init__(self, session: "Session", ref: str):
        self.session = session
        self.ref = ref

    def _path(self, tail: str) -> str:
        return f"/element/{self.ref}{tail}"

    def click(self):
        self.session.call("POST", self._path("/click"), {})

    @property
    def text(self) -> str:
        return self.session.call("GET", self._path("/text"))

    def attribute(self, name: str):
        return self.session.call("GET", self._path(f"/attribute/{name}"))

    def prop(self, name: str):
        return self.session.call("GET", self._path(f"/property/{name}"))

    @property
    def enabled(self) -> bool:
        return self.session.call("GET", self._path("/enabled"))

    @property
    def displayed(self) -> bool:
        return self.session.call("GET", self._path("/displayed"))

    def css(self, name: str) -> str:
        return self.session.call("GET", self._path(f"/css/{name}"))


class Session:
    def __init__(self, driver: Driver, session_id: str):
        self.driver = driver
        self.id = session_id

    def call(self, method: str, path: str, body=None):
        return self.driver.request(method, f"/session/{self.id}{path}", body)

    def find(self, css: str) -> Element:
        value = self.call("POST", "/element", {"using": "css selector", "value": css})
        return Element(self, value[ELEMENT])

    def find_all(self, css: str) -> list[Element]:
        values = self.call("POST", "/elements", {"using": "css selector", "value": css})
        return [Element(self, v[ELEMENT]) for v in values]

    def run(self, script: str, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script: str, *args):
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def wait_for(self, condition, timeout: float = HUNG, what: str = "condition"):
        return wait_until(condition, what, timeout)

    def screenshot(self, path: str):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.call("GET", "/screenshot")))

    def window_rect(self):
        return self.call("GET", "/window/rect")

    def set_window_rect(self, **rect):
        return self.call("POST", "/window/rect", rect)

    def title(self) -> str:
        return self.call("GET", "/title")

    def url(self) -> str:
        return self.call("GET", "/url")

    def close(self):
        try:
            self.call("DELETE", "")
        except (WebDriverError, urllib.error.URLError, ConnectionError):
            pass
