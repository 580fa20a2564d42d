"""The browser harness itself: clean files pass, and every kind of error it
promises to catch is caught. Usage: browser_test.py WORKDIR"""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
WORK = None
driver = None


def setUpModule():
    global driver, _browser
    _browser = browser.chromium()
    driver = _browser.__enter__()


def tearDownModule():
    _browser.__exit__(None, None, None)


class Harness(unittest.TestCase):
    def test_clean_files_pass(self):
        for name in ("clean.html", "clean.svg"):
            with self.subTest(name):
                self.assertEqual(browser.open_file(driver, os.path.join(FIXTURES, name)), [])

    def test_errors_are_caught(self):
        cases = [
            ("console-error.html", "reported by the page"),
            ("throws-later.html", "thrown after the load"),
            # The settle is the page's time, not the clock's.
            ("throws-behind-busy.html", "thrown once the page caught up"),
            ("rejects.html", "nobody waits for this"),
            ("missing-image.svg", "no-such-image.png"),
            ("broken.svg", "parse error"),
            ("no-such-file.html", "no such file"),
        ]
        for name, expected in cases:
            with self.subTest(name):
                errors = browser.open_file(driver, os.path.join(FIXTURES, name))
                self.assertTrue(any(expected in e for e in errors), errors)
                # Nothing of one page is blamed on the next.
                self.assertEqual(browser.open_file(driver, os.path.join(FIXTURES, "clean.html")),
                                 [])

    def test_one_call_with_a_screenshot(self):
        png = os.path.join(WORK, "clean.png")
        self.assertEqual(browser.check_file(os.path.join(FIXTURES, "clean.svg"), png,
                                            size=(640, 360)), [])
        with open(png, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (640, 360))
        self.assertNotEqual(browser.check_file(os.path.join(FIXTURES, "broken.svg")), [])


if __name__ == "__main__":
    WORK = sys.argv.pop(1)
    os.makedirs(WORK, exist_ok=True)
    unittest.main(verbosity=2)
