#!/usr/bin/env python3
"""End-to-end tests of the window: the test build of the program, driven
through its page by WebKitWebDriver, its dialogs answered by the scripted
backend (or, in the smoke tests, by xdotool on GTK's own dialog, read
through the accessibility bus).

Run under Xvfb inside dbus-run-session (CTest does); the programs come from
VESTRIM_UNDER_TEST, VESTRIM_RELEASE and VESTRIM_FILE_MANAGER_STAND_IN. Every
test fails when its program dies of a signal, ends with a failure status or
writes a sanitizer report, whenever that happens.
"""
import base64
import contextlib
import http.server
import json
import os
import pathlib
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from webdriver import HUNG, BrowserEnded, Driver, WebDriverError, wait_until  # noqa: E402

UNDER_TEST = os.environ.get("VESTRIM_UNDER_TEST", "build/src/vestrim_under_test")
RELEASE = os.environ.get("VESTRIM_RELEASE", "build/vestrim")
FILE_MANAGER = os.environ.get("VESTRIM_FILE_MANAGER_STAND_IN", "build/tests/window/file_manager_stand_in")
SCREENSHOTS = os.environ.get("VESTRIM_SCREENSHOTS")  # a folder to keep screenshots in, when set
X_LOG = os.environ.get("VESTRIM_X_LOG")  # the X server's output, kept by in_x_session.sh
WATCH = str(pathlib.Path(__file__).resolve().parent / "watch_program.py")

PAGE = "vestrim://app/index.html"


def mail(subject: str, body: str = "Hello.\nSecond line.") -> str:
    return (f"From: Ann Example <ann@example.org>\nTo: bob@example.net\nDate: Mon, 2 Mar 2020 10:00:00 +0000\n"
            f"Subject: {subject}\nContent-Type: text/plain; charset=utf-8\n\n{body}\n")


def large_mail(subject: str) -> str:
    """A mail with 10 MB of attachment that does not compress: its part of a PDF takes a while to write."""
    data = base64.encodebytes(os.urandom(10 << 20)).decode()
    return (f"From: Ann Example <ann@example.org>\nTo: bob@example.net\nDate: Mon, 2 Mar 2020 10:00:00 +0000\n"
            f"Subject: {subject}\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
            f"--b\nContent-Type: text/plain\n\nSee the attachment.\n--b\n"
            f"Content-Type: application/octet-stream; name=data.bin\nContent-Transfer-Encoding: base64\n\n"
            f"{data}--b--\n")


def writing_into(pid: int, folder: pathlib.Path) -> bool:
    """Whether the process has a file open in the folder."""
    prefix = f"{folder}/"
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return False
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}").startswith(prefix):
                return True
        except OSError:
            pass
    return False


# The first line of a report of AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer.
SANITIZER_REPORT = re.compile(r"ERROR: \w+Sanitizer|runtime error: |SUMMARY: \w+Sanitizer")


class ProgramRun:
    """One run of the program under test, as watch_program.py records it."""

    def __init__(self, folder: pathlib.Path):
        self.folder = folder
        folder.mkdir()

    def _read(self, name: str):
        try:
            return (self.folder / name).read_text(errors="replace")
        except FileNotFoundError:
            return None

    def pid(self) -> int:
        return int(wait_until(lambda: self._read("pid"), "the program to start"))

    def status(self):
        """"exit N" or "signal N" once the program has ended, else None."""
        return self._read("status")

    def errors(self) -> str:
        return self._read("stderr") or ""

    def ended_well(self) -> bool:
        return self.status() == "exit 0" and not SANITIZER_REPORT.search(self.errors())

    def ending(self) -> str:
        """How the ended program ended, and its error output."""
        status = self.status()
        if status.startswith("signal "):
            number = int(status.split()[1])
            status = f"killed by signal {number} ({signal.Signals(number).name})"
        return f"{status}; its error output:\n{self.errors()}"


class WindowTest(unittest.TestCase):
    """One program per test, with a temporary home and a scripted dialog."""

    driver: Driver

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="vestrim-home-")
        # The program gets the driver's environment: a home of its own, so that
        # nothing the user set (recent files, default applications) plays in.
        os.environ["HOME"] = cls.home
        os.environ["XDG_DATA_HOME"] = os.path.join(cls.home, "data")
        os.environ["XDG_CONFIG_HOME"] = os.path.join(cls.home, "config")
        os.environ["GTK_USE_PORTAL"] = "0"
        cls.driver = Driver()

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        shutil.rmtree(cls.home, ignore_errors=True)

    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="vestrim-test-"))
        self.script = self.dir / "dialog-script.json"
        self.dialog_log = self.dir / "dialog-log.jsonl"
        self.answers = []
        self.write_answers()
        self.session = None
        self.program = None

    def tearDown(self):
        try:
            if self.session is not None:
                self.session.close()
            if self.program is not None:
                self.check_program()
        finally:
            shutil.rmtree(self.dir, ignore_errors=True)

    # -- helpers ---------------------------------------------------------------

    def start(self, scripted: bool = True):
        args = ["--automation"]
        if scripted:
            args += [f"--dialog-script={self.script}", f"--dialog-log={self.dialog_log}"]
        self.program = ProgramRun(self.dir / "program")
        try:
            self.session = self.driver.session(sys.executable, [WATCH, str(self.program.folder), UNDER_TEST, *args],
                                               ended=lambda: self.program.status() is not None)
        except BrowserEnded:
            pass
        if self.session is None:
            program, self.program = self.program, None
            x_log = pathlib.Path(X_LOG).read_text(errors="replace") if X_LOG else "(not kept)"
            self.fail(f"the program ended before its session started: {program.ending()}\n"
                      f"The X server's log:\n{x_log}")
        self.session.wait_for(lambda: self.session.run("return document.readyState") == "complete", what="the page")
        return self.session

    def check_program(self):
        """Fails when the program, once ended, ended badly. It ends with its window, which the test or
        the session's end closes; a program that does not end in the time a hung one is given is
        killed and fails the test."""
        program, self.program = self.program, None
        try:
            wait_until(program.status, "the program to end")
        except AssertionError:
            with contextlib.suppress(ProcessLookupError):
                os.kill(program.pid(), signal.SIGKILL)
            raise
        if not program.ended_well():
            self.fail(f"the program ended badly: {program.ending()}")

    def program_pid(self) -> int:
        return self.program.pid()

    def write_answers(self):
        self.script.write_text(json.dumps(self.answers))

    def answer(self, *answers):
        """Queues the answers of the next dialogs (None: cancelled)."""
        self.answers.extend(answers)
        self.write_answers()

    def asked(self) -> list[dict]:
        if not self.dialog_log.exists():
            return []
        return [json.loads(line) for line in self.dialog_log.read_text().splitlines()]

    def click(self, element_id: str):
        self.session.find(f"#{element_id}").click()

    def el(self, css: str):
        return self.session.find(css)

    def files(self, *names: str, content=None) -> list[str]:
        paths = []
        for name in names:
            path = self.dir / "in" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(content(name) if content else mail(name))
            paths.append(str(path))
        return paths

    def list_paths(self) -> list[str]:
        return self.session.run("return [...document.querySelectorAll('#files .path')].map(e => e.textContent)")

    def state(self) -> dict:
        return self.session.run("""
          const q = (id) => document.getElementById(id);
          return {convert: !q('convertBtn').disabled, combine: !q('combineBtn').disabled,
                  reveal: !q('revealBtn').hidden, orderTools: !q('orderTools').hidden,
                  numbers: document.querySelectorAll('#files .num').length,
                  moves: document.querySelectorAll('#files button.move').length,
                  label: q('outDirLabel').textContent};""")

    def blocks(self) -> list[dict]:
        return self.session.run("""
          return [...document.querySelectorAll('#log .result')].map(b => ({
            cls: b.className, path: b.querySelector('.path')?.textContent ?? null,
            message: b.querySelector('.message').textContent,
            html: b.innerHTML}));""")

    def wait_for_blocks(self, count: int = 1):
        return self.session.wait_for(lambda: len(self.blocks()) >= count and self.blocks(), what="result blocks")

    def watch_log(self):
        """Records every text the result area shows from now on."""
        self.session.run("""
          window.__seen = [];
          new MutationObserver(() => window.__seen.push(document.getElementById('log').textContent))
            .observe(document.getElementById('log'), {childList: true, characterData: true, subtree: true});""")

    def seen(self) -> list[str]:
        return self.session.run("return window.__seen")

    def watch_calls(self):
        """Counts the page's calls over the bridge from now on, until each is answered and handled."""
        self.session.run("""
          const handler = window.webkit.messageHandlers.vestrim;
          const post = handler.postMessage.bind(handler);
          window.__unsettled = 0;
          handler.postMessage = (message) => {
            window.__unsettled++;
            const answer = post(message);
            // Counted off in a task of its own: after the page's own handling of the answer.
            const settled = () => setTimeout(() => window.__unsettled--);
            answer.then(settled, settled);
            return answer;
          };""")

    def wait_until_settled(self):
        """Waits until every call counted by watch_calls has been answered and handled."""
        self.session.wait_for(lambda: self.session.run("return window.__unsettled") == 0, what="the page's calls")

    def call(self, cmd: str, args: dict):
        """Posts one message over the bridge; returns ('ok', value) or ('error', text)."""
        return tuple(self.session.run_async("""
          const [cmd, args, done] = arguments;
          window.webkit.messageHandlers.vestrim.postMessage({cmd, args})
            .then(v => done(['ok', v]), e => done(['error', e instanceof Error ? e.message : String(e)]));""",
                                            cmd, args))

    def choose_files(self, paths):
        self.answer(paths)
        self.click("pickFiles")
        self.session.wait_for(lambda: self.list_paths() == paths, what="the chosen files")

    def choose_out_dir(self, path: str):
        self.answer(path)
        self.click("pickOutDir")
        self.session.wait_for(lambda: self.state()["label"] == "Output folder: " + path, what="the output folder")

    def wait_until_ended(self, pid: int):
        """Waits for the program to end, as long as a hung program is given."""
        try:
            program = os.pidfd_open(pid)  # readable once the program has ended
        except ProcessLookupError:
            return
        try:
            ended, _, _ = select.select([program], [], [], HUNG)
            self.assertTrue(ended, "the program still runs")
        finally:
            os.close(program)

    def screenshot(self, name: str):
        if SCREENSHOTS:
            pathlib.Path(SCREENSHOTS).mkdir(parents=True, exist_ok=True)
            self.session.screenshot(os.path.join(SCREENSHOTS, name))


class FileManagerStandIn:
    """org.freedesktop.FileManager1 on the test's bus, recording what it shows."""

    def __init__(self, folder: pathlib.Path):
        self.record = folder / "file-manager.txt"
        self.process = subprocess.Popen([FILE_MANAGER, str(self.record)], stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("the stand-in file manager did not start")

    def shown(self) -> list[str]:
        return self.record.read_text().splitlines() if self.record.exists() else []

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class WindowAndPolicy(WindowTest):
    def test_one_window_showing_the_page_in_its_initial_state(self):
        s = self.start()
        self.assertEqual(s.title(), "Vestrim")
        self.assertEqual(s.url(), PAGE)
        self.assertEqual(len(s.call("GET", "/window/handles")), 1)
        self.assertEqual(self.state(), {"convert": False, "combine": False, "reveal": False, "orderTools": False,
                                        "numbers": 0, "moves": 0, "label": "Output folder: (not chosen yet)"})
        texts = s.run("""return ['pickFiles', 'pickFolder', 'pickOutDir', 'sortByDate', 'convertBtn', 'combineBtn',
                                 'revealBtn'].map(id => document.getElementById(id).textContent)""")
        self.assertEqual(texts, ["Choose email files…", "Choose a folder of emails…", "Choose output folder…",
                                 "Sort by date", "Convert to PDF", "Combine into one PDF in this order",
                                 "Show output folder"])
        self.assertEqual(self.el("header p").text, "Email → PDF, entirely on this machine. Nothing is uploaded.")
        self.assertEqual(s.run("return document.documentElement.lang"), "en")
        self.assertEqual(self.el("#log").text, "")

    def test_window_size_starts_at_760_by_620_and_stops_at_560_by_480(self):
        s = self.start()
        rect = s.window_rect()
        self.assertEqual((rect["width"], rect["height"]), (760, 620))
        inner = s.run("return [window.innerWidth, window.innerHeight]")
        self.assertEqual(inner, [760, 620])
        small = s.set_window_rect(width=300, height=200)
        self.assertEqual((small["width"], small["height"]), (560, 480))
        large = s.set_window_rect(width=1700, height=1000)
        self.assertEqual((large["width"], large["height"]), (1700, 1000))

    def test_policy_blocks_outside_images_and_inline_scripts_and_lets_data_images_load(self):
        requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802
                requests.append(self.path)
                self.send_response(200)
                self.end_headers()

            def log_message(self, *args):
                pass

        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            s = self.start()
            outside = f"http://127.0.0.1:{server.server_port}"
            result = s.run_async("""
              const [outside, done] = arguments;
              const load = (src) => new Promise(resolve => {
                const img = new Image();
                img.onload = () => resolve('loaded');
                img.onerror = () => resolve('blocked');
                img.src = src;
              });
              const script = document.createElement('script');
              script.textContent = 'window.__inline = true;';
              document.body.append(script);
              let evaluated = 'blocked';
              try { eval('1'); evaluated = 'ran'; } catch (e) {}
              const outsideScript = new Promise(resolve => {
                const s = document.createElement('script');
                s.src = outside + '/x.js';
                s.onload = () => resolve('loaded');
                s.onerror = () => resolve('blocked');
                document.body.append(s);
              });
              Promise.all([load(outside + '/picture.png'),
                           load('data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEAAAAALAAAAAABAAEAAAIBAAA='),
                           outsideScript])
                .then(([image, dataImage, script]) =>
                  done({image, dataImage, script, inline: window.__inline === true, evaluated}));""", outside)
            self.assertEqual(result, {"image": "blocked", "dataImage": "loaded", "script": "blocked",
                                      "inline": False, "evaluated": "blocked"})
            self.assertEqual(requests, [])
            policy = s.run_async("""
              const done = arguments[0];
              fetch(location.href).then(r => done([r.headers.get('content-security-policy'),
                                                   r.headers.get('content-type')]), e => done(String(e)));""")
            self.assertTrue(policy[0].startswith(
                "default-src 'self'; script-src 'self' 'sha256-"), policy[0])
            self.assertTrue(policy[0].endswith(
                "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; "
                "connect-src 'self'; object-src 'none'; base-uri 'self'; frame-ancestors 'none'"), policy[0])
            self.assertEqual(policy[1], "text/html; charset=utf-8")
        finally:
            server.shutdown()
            server.server_close()

    def test_navigation_away_from_the_page_is_refused(self):
        s = self.start()
        s.run("window.addEventListener('beforeunload', () => { window.__leaving = true; })")
        for target in ["https://example.org/", "file:///etc/passwd", "about:blank"]:
            # The navigation asks the program whether to go before the page
            # makes a call, a task later, over the same channel: the program's
            # answer to the navigation is in by the time the call's is, and a
            # navigation let through has begun to unload the page by then.
            leaving = s.run_async("""
              const [target, done] = arguments;
              location.href = target;
              setTimeout(() => window.webkit.messageHandlers.vestrim.postMessage({cmd: 'nothing', args: {}})
                .catch(() => {}).then(() => done(window.__leaving === true)));""", target)
            self.assertFalse(leaving, target)
            self.assertEqual(s.url(), PAGE, target)
        self.assertEqual(self.el("h1").text, "Vestrim")
        # A link that opens a new window goes to the default handler, not
        # into the program.
        s.run("""const a = document.createElement('a');
                 a.id = 'outside'; a.href = 'https://example.org/'; a.target = '_blank'; a.textContent = 'link';
                 document.body.append(a);""")
        self.watch_calls()
        self.el("#outside").click()
        self.wait_until_settled()
        self.assertEqual(len(s.call("GET", "/window/handles")), 1)
        self.assertEqual(s.url(), PAGE)

    def test_unknown_files_of_the_page_are_not_served(self):
        s = self.start()
        statuses = s.run_async("""
          const done = arguments[0];
          Promise.all(['vendor/none.js', 'vendor//bridge.js', 'vendor/./bridge.js', 'vendor/bridge.js'].map(p =>
            fetch(p).then(r => r.status, () => 'failed'))).then(done);""")
        self.assertEqual(statuses, ["failed", "failed", 200, 200])

    def test_closing_the_window_ends_the_program(self):
        s = self.start()
        pid = self.program_pid()
        # The script's answer and the program's end race: either order is
        # right, and an answer lost with the program is no fault.
        try:
            s.run("setTimeout(() => window.close())")
        except WebDriverError:
            pass
        self.wait_until_ended(pid)

    def test_a_crash_of_the_program_fails_its_test(self):
        self.start()
        os.kill(self.program_pid(), signal.SIGSEGV)
        with self.assertRaisesRegex(AssertionError, "SEGV"):
            self.check_program()


class Bridge(WindowTest):
    def test_service_calls_are_checked_against_the_permissions(self):
        self.start()
        folder = str(self.dir)
        kind, text = self.call("opener.open_path", {"path": folder})
        self.assertEqual((kind, text), ("error", 'opener.open_path is not allowed in the window "main"'))
        kind, text = self.call("opener.reveal_item_in_dir", {"path": folder})
        self.assertEqual(kind, "error")  # allowed; fails only for want of a file manager
        self.assertNotIn("not allowed", text)
        self.assertEqual(self.call("shell.execute", {}), ("error", 'shell.execute is not allowed in the window "main"'))

    def test_malformed_messages_are_refused_with_a_reason(self):
        self.start()
        answers = self.session.run_async("""
          const done = arguments[0];
          const post = (m) => window.webkit.messageHandlers.vestrim.postMessage(m).then(() => 'ok', e => e.message);
          Promise.all([post('convert'), post({args: {}}), post({cmd: 7}),
                       post({cmd: 'opener.reveal_item_in_dir'}), post({cmd: 'opener.open_url', args: {url: 5}}),
                       post({cmd: 'opener.open_url', args: {url: 'file:///etc/passwd'}})]).then(done);""")
        self.assertEqual(answers, ["the bridge takes {cmd, args} with cmd a text"] * 3 + [
            'opener.reveal_item_in_dir needs the text argument "path"',
            'opener.open_url needs the text argument "url"',
            "file:///etc/passwd: only web, mail and telephone addresses are opened"])

    def test_a_command_of_another_name_is_rejected_and_the_window_stays_up(self):
        self.start()
        self.assertEqual(self.call("frobnicate", {}), ("error", "no such command: frobnicate"))
        self.assertEqual(self.call("Convert", {}), ("error", "no such command: Convert"))
        self.assertEqual(self.el("h1").text, "Vestrim")

    def test_command_and_service_names_are_compared_whole(self):
        self.start()
        args = {"files": [str(self.dir)], "outDir": str(self.dir / "out"), "path": str(self.dir)}
        for cmd, error in [("convert\0", "no such command: convert\ufffd"),
                           ("combine\0convert", "no such command: combine\ufffdconvert"),
                           ("convert\x1b[2J", "no such command: convert\ufffd[2J"),
                           ("opener.reveal_item_in_dir\0",
                            'opener.reveal_item_in_dir\ufffd is not allowed in the window "main"'),
                           ("opener\0.reveal_item_in_dir",
                            'opener\ufffd.reveal_item_in_dir is not allowed in the window "main"')]:
            self.assertEqual(self.call(cmd, args), ("error", error), repr(cmd))
        self.assertFalse((self.dir / "out").exists())

    def test_a_rejected_command_settles_with_its_error_text(self):
        self.start()
        for command in ["convert", "combine"]:
            args = {"files": [], "outDir": str(self.dir), "outFile": str(self.dir / "c.pdf")}
            self.assertEqual(self.call(command, args), ("error", "Choose at least one email file."), command)
        self.assertFalse((self.dir / "c.pdf").exists())

    def test_twenty_calls_at_once_are_each_answered_once(self):
        self.start()
        answers = self.session.run_async("""
          const done = arguments[0];
          const calls = [];
          for (let i = 0; i < 20; ++i)
            calls.push(window.webkit.messageHandlers.vestrim.postMessage({cmd: 'nothing' + i, args: {}})
              .then(() => 'ok', e => e.message));
          Promise.all(calls).then(done);""")
        self.assertEqual(answers, [f"no such command: nothing{i}" for i in range(20)])


class Choosing(WindowTest):
    def test_one_folder_has_no_numbers_and_cannot_be_combined(self):
        self.start()
        folder = str(self.dir / "in")
        self.answer(folder)
        self.click("pickFolder")
        self.session.wait_for(lambda: self.list_paths() == [folder], what="the folder")
        self.assertEqual(self.state(), {"convert": False, "combine": False, "reveal": False, "orderTools": False,
                                        "numbers": 0, "moves": 0, "label": "Output folder: (not chosen yet)"})
        self.choose_out_dir(str(self.dir / "out"))
        self.assertTrue(self.state()["convert"])
        self.assertFalse(self.state()["combine"])
        self.assertEqual(self.asked()[0], {"kind": "open", "directory": True, "multiple": False, "title": "",
                                           "defaultPath": "", "filters": []})

    def test_one_file_has_no_numbers_and_can_be_combined(self):
        self.start()
        [path] = self.files("only.EML")
        self.choose_files([path])
        state = self.state()
        self.assertEqual((state["numbers"], state["moves"], state["orderTools"]), (0, 0, False))
        self.assertTrue(state["combine"])
        self.assertFalse(state["convert"])
        self.assertEqual(self.asked()[0], {"kind": "open", "directory": False, "multiple": True, "title": "",
                                           "defaultPath": "",
                                           "filters": [{"name": "Email messages", "extensions": ["eml", "msg", "mbox"]}]})

    def test_a_cancelled_dialog_changes_nothing(self):
        self.start()
        paths = self.files("a.eml", "b.eml")
        self.choose_files(paths)
        self.answer(None, None, None)
        self.watch_calls()
        for button in ["pickFiles", "pickFolder", "pickOutDir"]:
            self.click(button)
        self.session.wait_for(lambda: len(self.asked()) == 4, what="three more dialogs")
        self.wait_until_settled()
        self.assertEqual(self.list_paths(), paths)
        self.assertEqual(self.state()["label"], "Output folder: (not chosen yet)")
        self.assertEqual(self.el("#log").text, "")

    def test_move_buttons_reorder_and_stop_at_both_ends(self):
        self.start()
        paths = self.files("a.eml", "b.eml", "c.eml")
        self.choose_files(paths)
        state = self.state()
        self.assertEqual((state["numbers"], state["moves"], state["orderTools"]), (3, 6, True))
        self.assertEqual(self.session.run("return [...document.querySelectorAll('#files .num')].map(e => e.textContent)"),
                         ["1.", "2.", "3."])
        titles = self.session.run("""return [...document.querySelectorAll('#files button.move')]
                                       .map(b => [b.textContent, b.title, b.disabled])""")
        self.assertEqual(titles, [["▲", "Move up", True], ["▼", "Move down", False],
                                  ["▲", "Move up", False], ["▼", "Move down", False],
                                  ["▲", "Move up", False], ["▼", "Move down", True]])
        self.session.find_all("#files button.move")[1].click()  # a down
        self.assertEqual(self.list_paths(), [paths[1], paths[0], paths[2]])
        self.session.find_all("#files button.move")[4].click()  # c up
        self.assertEqual(self.list_paths(), [paths[1], paths[2], paths[0]])

    def test_sort_by_date_puts_plain_digits_first_then_hyphens_then_undated(self):
        self.start()
        paths = self.files("report 2024-03-05.eml", "undated note.eml", "minutes 20240102.eml", "Re 2024-0301.eml")
        self.choose_files(paths)
        self.click("sortByDate")
        self.assertEqual(self.list_paths(), [paths[2], paths[3], paths[0], paths[1]])

    def test_paths_with_ampersand_and_angle_bracket_show_literally(self):
        self.start()
        paths = ["/mail/Tom & Jerry <b>bold</b>.eml", "/mail/x<img src=x onerror=alert(1)>.eml"]
        self.choose_files(paths)
        html = self.session.run("return document.getElementById('files').innerHTML")
        self.assertIn("Tom &amp; Jerry &lt;b&gt;bold&lt;/b&gt;.eml", html)
        self.assertEqual(self.session.run("return document.querySelectorAll('#files img, #files b').length"), 0)
        self.choose_out_dir("/out & <i>away</i>")
        self.assertEqual(self.session.run("return document.getElementById('outDirLabel').children.length"), 0)


class Converting(WindowTest):
    def test_converting_files_shows_one_block_per_entry_in_order(self):
        self.start()
        good = self.files("first & <second>.eml", "third.eml")
        missing = str(self.dir / "in" / "missing.eml")
        chosen = [good[0], missing, good[1]]
        out = str(self.dir / "out")
        self.choose_files(chosen)
        self.choose_out_dir(out)
        self.watch_log()
        self.click("convertBtn")
        blocks = self.session.wait_for(lambda: len(self.blocks()) == 3 and self.blocks(), what="three results")
        self.assertEqual(self.seen()[0], "Converting…")
        self.assertEqual([b["cls"] for b in blocks], ["result ok", "result fail", "result ok"])
        self.assertEqual([b["path"] for b in blocks], ["✓ " + good[0], "✗ " + missing, "✓ " + good[1]])
        self.assertIn("first &amp; &lt;second&gt;.eml</div>", blocks[0]["html"])
        self.assertEqual(self.session.run("return document.querySelectorAll('#log .result *').length"), 3 * 2)
        self.assertIn("SUMMARY: ", blocks[0]["message"])
        # A nothing-written message, a line feed, then the log.
        self.assertIn("\n", blocks[1]["message"])
        white_space = self.session.run(
            "return getComputedStyle(document.querySelectorAll('#log .result .message')[1]).whiteSpace")
        self.assertEqual(white_space, "pre-wrap")
        self.assertEqual(len(list(pathlib.Path(out).glob("*.pdf"))), 2)
        state = self.state()
        self.assertTrue(state["reveal"] and state["convert"])
        self.screenshot("after-conversion.png")

    def test_a_folder_shows_its_whole_log_as_lines_in_one_block(self):
        self.start()
        self.files("a.eml", "b.eml")
        folder = str(self.dir / "in")
        self.answer(folder)
        self.click("pickFolder")
        self.choose_out_dir(str(self.dir / "out"))
        self.click("convertBtn")
        [block] = self.wait_for_blocks()
        self.assertEqual(block["path"], "✓ " + folder)
        lines = block["message"].split("\n")
        self.assertEqual(len(lines), 3, lines)
        self.assertTrue(lines[2].startswith("SUMMARY: "))
        rendered = self.session.run(
            "return document.querySelector('#log .result .message').getClientRects()[0].height")
        self.assertGreater(rendered, 2 * 13)  # three lines high, not one

    def convert_one_file(self) -> str:
        """Starts the program and converts one mail; returns the output folder."""
        self.start()
        out = str(self.dir / "out")
        self.choose_files(self.files("a.eml"))
        self.choose_out_dir(out)
        self.click("convertBtn")
        self.wait_for_blocks()
        self.session.wait_for(lambda: self.state()["reveal"], what="the reveal button")
        return out

    def test_failed_reveal_adds_a_block_saying_where_the_pdfs_are(self):
        out = self.convert_one_file()
        self.click("revealBtn")
        blocks = self.wait_for_blocks(2)
        self.assertEqual(blocks[0]["cls"], "result ok")
        self.assertEqual(blocks[1]["cls"], "result fail")
        self.assertEqual(blocks[1]["path"], "✗ Could not open the file manager")
        message = blocks[1]["message"]
        self.assertIn("org.freedesktop.FileManager1", message)
        self.assertTrue(message.endswith(f"\nYour PDFs are in {out}."), message)
        self.screenshot("after-failed-reveal.png")

    def test_reveal_after_a_conversion_shows_the_output_folder(self):
        manager = FileManagerStandIn(self.dir)
        try:
            out = self.convert_one_file()
            self.watch_calls()
            self.click("revealBtn")
            self.session.wait_for(lambda: manager.shown(), what="the file manager")
            self.assertEqual(manager.shown(), ["ShowItems " + pathlib.Path(out).as_uri()])
            self.wait_until_settled()
            self.assertEqual(len(self.blocks()), 1)
        finally:
            manager.stop()


class Combining(WindowTest):
    def test_combine_after_a_taken_name_reveals_the_requested_file(self):
        manager = FileManagerStandIn(self.dir)
        try:
            self.start()
            out = self.dir / "out"
            out.mkdir()
            taken = out / "Combined emails.pdf"
            taken.write_bytes(b"%PDF-1.4 not ours\n")
            paths = self.files("a.eml", "b.eml")
            self.choose_files(paths)
            self.choose_out_dir(str(out))
            self.answer(str(taken))
            self.watch_log()
            self.click("combineBtn")
            [block] = self.wait_for_blocks()
            self.assertEqual(self.seen()[0], "Combining 2 emails into one PDF…")
            self.assertEqual(self.asked()[-1], {"kind": "save", "directory": False, "multiple": False,
                                                "title": "Save the combined PDF as…",
                                                "defaultPath": f"{out}/Combined emails.pdf",
                                                "filters": [{"name": "PDF", "extensions": ["pdf"]}]})
            self.assertEqual(block["cls"], "result ok")
            self.assertEqual(block["path"], f"✓ {taken}")
            self.assertIn("Combined emails (2).pdf", block["message"])
            self.assertEqual(taken.read_bytes(), b"%PDF-1.4 not ours\n")
            self.assertTrue((out / "Combined emails (2).pdf").exists())
            self.click("revealBtn")
            self.session.wait_for(lambda: manager.shown(), what="the file manager")
            self.assertEqual(manager.shown(), ["ShowItems " + taken.as_uri()])
        finally:
            manager.stop()

    def test_combine_without_an_output_folder_offers_a_bare_name_and_one_email_is_singular(self):
        self.start()
        self.choose_files(self.files("a.eml"))
        target = self.dir / "one"
        self.answer(str(target))
        self.watch_log()
        self.click("combineBtn")
        [block] = self.wait_for_blocks()
        self.assertEqual(self.asked()[-1]["defaultPath"], "Combined emails.pdf")
        self.assertEqual(self.seen()[0], "Combining 1 email into one PDF…")
        self.assertEqual(block["path"], f"✓ {target}.pdf")
        self.assertTrue(pathlib.Path(f"{target}.pdf").exists())

    def test_a_failed_combination_keeps_the_reveal_button_hidden(self):
        self.start()
        self.choose_files(self.files("a.eml"))
        self.answer(str(self.dir / "no such folder" / "x.pdf"))
        self.click("combineBtn")
        [block] = self.wait_for_blocks()
        self.assertEqual(block["cls"], "result fail")
        self.assertIn("Could not combine these files. ", block["message"])
        self.assertFalse(self.state()["reveal"])
        self.assertTrue(self.state()["combine"])

    def test_closing_the_window_during_a_combination_leaves_no_cut_off_pdf(self):
        self.start()
        out = self.dir / "out"
        out.mkdir()
        self.choose_files(self.files("a.eml", "b.eml", "c.eml", content=large_mail))
        self.choose_out_dir(str(out))
        self.answer(str(out / "combined.pdf"))
        pid = self.program_pid()
        self.click("combineBtn")
        # The window goes once the PDF is being written, or once it is there
        # if its write is missed: what is checked holds wherever that lands.
        deadline = time.monotonic() + 120
        while not writing_into(pid, out) and not list(out.glob("*.pdf")) and time.monotonic() < deadline:
            pass
        self.session.run("setTimeout(() => window.close(), 0)")
        self.wait_until_ended(pid)
        for pdf in out.glob("*.pdf"):
            self.assertTrue(pdf.read_bytes().endswith(b"%%EOF\n"), pdf)
            if shutil.which("qpdf"):
                check = subprocess.run(["qpdf", "--check", str(pdf)], capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_a_cancelled_save_dialog_starts_nothing(self):
        self.start()
        self.choose_files(self.files("a.eml"))
        self.answer(None)
        self.watch_calls()
        self.click("combineBtn")
        self.session.wait_for(lambda: len(self.asked()) == 2, what="the save dialog")
        self.wait_until_settled()
        self.assertEqual(self.el("#log").text, "")


class Look(WindowTest):
    def test_styles_follow_the_look_of_the_page(self):
        self.start()
        self.choose_files(self.files("a.eml", "b.eml"))
        rows = [
            ("body", "background-color", "rgb(246, 245, 242)"),
            ("body", "color", "rgb(28, 28, 26)"),
            ("body", "font-size", "14px"),
            ("body", "margin-top", "0px"),
            ("header h1", "font-size", "22px"),
            ("header .tagline", "color", "rgb(85, 83, 77)"),
            (".card", "background-color", "rgb(255, 255, 255)"),
            (".card", "border-top-color", "rgb(228, 225, 216)"),
            (".card", "border-top-left-radius", "10px"),
            (".card", "padding-top", "18px"),
            ("#pickFiles", "background-color", "rgb(31, 111, 80)"),
            ("#pickFiles", "font-weight", "600"),
            ("#pickFiles", "font-size", "13px"),
            ("#pickFolder", "background-color", "rgb(236, 233, 224)"),
            ("#convertBtn", "opacity", "0.5"),
            ("#files li", "border-bottom-color", "rgb(240, 238, 230)"),
            ("#files .num", "color", "rgb(85, 83, 77)"),
            ("#files button.move", "font-size", "11px"),
            ("#outDirLabel", "font-size", "12px"),
            (".actions", "margin-top", "14px"),
            ("#log", "margin-top", "14px"),
        ]
        for selector, prop, expected in rows:
            with self.subTest(selector=selector, prop=prop):
                self.assertEqual(self.el(selector).css(prop), expected)
        self.session.run("document.getElementById('orderTools').hidden = true")
        self.assertEqual(self.el("#orderTools").css("display"), "none")


class RealDialog(WindowTest):
    """GTK's own dialog, answered by typing as a user would, and read through the accessibility bus:
    each step waits for the state the next one needs."""

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=HUNG)

    # What the accessibility bus shows is read afresh each time: the client
    # library keeps what it has read, and the program's changes reach it only
    # as events.

    def shown_dialog(self):
        """The program's file dialog on the screen, or None."""
        pid = self.program_pid()
        try:
            desktop = Atspi.get_desktop(0)
            for app in (desktop.get_child_at_index(i) for i in range(desktop.get_child_count())):
                if app is None or app.get_process_id() != pid:
                    continue
                app.clear_cache()
                for window in (app.get_child_at_index(i) for i in range(app.get_child_count())):
                    if window is not None and window.get_role() == Atspi.Role.FILE_CHOOSER and \
                            window.get_state_set().contains(Atspi.StateType.SHOWING):
                        return window
        except GLib.Error:  # gone while it was read
            pass
        return None

    @staticmethod
    def is_active(dialog) -> bool:
        """Whether the dialog has the keyboard."""
        try:
            dialog.clear_cache()
            return dialog.get_state_set().contains(Atspi.StateType.ACTIVE)
        except GLib.Error:
            return False

    @staticmethod
    def field_text(dialog):
        """The text of the dialog's field that has the keyboard, or None."""
        def focused(accessible):
            if accessible.get_role() == Atspi.Role.TEXT and \
                    accessible.get_state_set().contains(Atspi.StateType.FOCUSED):
                return accessible
            children = (accessible.get_child_at_index(i) for i in range(accessible.get_child_count()))
            return next((found for child in children if child is not None and (found := focused(child))), None)
        try:
            dialog.clear_cache()
            field = focused(dialog)
            return None if field is None else Atspi.Text.get_text(field, 0, -1)
        except GLib.Error:
            return None

    def type_into_dialog(self, path: str):
        dialog = wait_until(self.shown_dialog, "the dialog")
        title = "^" + "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in dialog.get_name()) + "$"
        [window] = wait_until(lambda: self.xdotool("search", "--onlyvisible", "--name", title).stdout.split()[-1:],
                              "the dialog's window")
        self.xdotool("windowfocus", "--sync", window)
        wait_until(lambda: self.is_active(dialog), "the dialog to have the keyboard")
        self.xdotool("key", "ctrl+l")
        wait_until(lambda: self.field_text(dialog) is not None, "the location field")
        self.xdotool("type", "--delay", "5", path)

        def holds_path():  # completing a folder's name adds a slash
            text = self.field_text(dialog)
            return text is not None and text.rstrip("/") == path.rstrip("/")

        wait_until(holds_path, "the typed path")
        self.xdotool("key", "Return")
        wait_until(lambda: self.shown_dialog() is None or not holds_path(), "the dialog to take the path")
        if self.shown_dialog() is not None:
            # In a folder dialog Return may only have entered the folder; the
            # next one chooses it.
            self.xdotool("key", "Return")
            wait_until(lambda: self.shown_dialog() is None, "the dialog to close")

    def test_choosing_a_file_and_a_folder_in_gtk_dialogs(self):
        self.start(scripted=False)
        [path] = self.files("picked.eml")
        self.click("pickFiles")
        self.type_into_dialog(path)
        self.session.wait_for(lambda: self.list_paths() == [path], what="the picked file")
        out = self.dir / "out"
        out.mkdir()
        self.click("pickOutDir")
        self.type_into_dialog(str(out))
        self.session.wait_for(lambda: self.state()["label"] == f"Output folder: {out}", what="the picked folder")


if __name__ == "__main__":
    unittest.main()
