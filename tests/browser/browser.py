"""Headless Chromium for the tests: open a local file, fail on any console
error or page error, optionally take a screenshot.

Debian's chromium and chromium-driver, driven by Debian's python3-selenium:
run with /usr/bin/python3 (./test.sh installs all three). Nothing here reaches
the network: the browser starts with its background services off and in a
fresh profile that is removed afterwards.

One call, for a file that must simply open cleanly (an HTML page, an SVG):

    errors = browser.check_file("plot.svg", screenshot="plot.png")
    # [] when it opened with no console error, no uncaught exception, no
    # failed load and (for XML files such as SVG) no parse error

From the command line (exit 0 when clean, 1 with the errors listed):

    /usr/bin/python3 tests/browser/browser.py FILE [--screenshot PNG] [--size 1366x768]

For tests that also click, hover and type, one browser for many files:

    with browser.chromium() as driver:          # a selenium WebDriver
        errors = browser.open_file(driver, "view.html")
        ...                                     # selenium calls on driver
        errors += browser.page_errors(driver)   # errors since the last call
"""

import contextlib
import os
import shutil
import sys
import tempfile
import time
import urllib.parse

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
DEFAULT_SIZE = (1366, 768)
# The guard of every wait on the browser (a load, a script, the settling of a
# page). A test page loads and settles in well under a second, on a loaded
# machine too: only a hang comes near this.
GUARD_SECONDS = 120

# As root in a container, and with nothing fetched behind the test's back.
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-dev-shm-usage", "--hide-scrollbars",
]

# Installed before any script of a page runs: keeps what the console log
# does not always carry (errors of resources, rejected promises).
_WATCH = """
(() => {
  const seen = [];
  Object.defineProperty(window, '__browserErrors', { value: seen });
  addEventListener('error', e => {
    if (e.target && e.target !== window && (e.target.src || e.target.href))
      seen.push('failed to load ' + (e.target.src || e.target.href));
  }, true);
  addEventListener('unhandledrejection', e => seen.push('unhandled rejection: ' + e.reason));
  addEventListener('securitypolicyviolation',
                   e => seen.push('blocked by the page policy: ' + e.blockedURI));
})();
"""

# Calls back from the page's own event loop once `arguments[0]` ms of its
# time have passed: its timers that fall due before then have run by then,
# however slowly the machine goes.
_SETTLE = """
const done = arguments[arguments.length - 1];
setTimeout(done, arguments[0]);
"""

# A document that did not parse (an SVG or other XML file) shows an error
# page without logging anything: look for it.
_PARSE_ERROR = """
const e = document.getElementsByTagName('parsererror')[0];
return e ? e.textContent : null;
"""


class BrowserMissing(RuntimeError):
    pass


def _require(path, package):
    if not os.path.exists(path):
        raise BrowserMissing(f"{path} is missing: install Debian's {package} "
                             "(./test.sh installs it)")


@contextlib.contextmanager
def chromium(size=DEFAULT_SIZE):
    """A headless Chromium under chromedriver whose pages are `size` (w, h) pixels (at least
    500 wide); yields the selenium WebDriver."""
    _require(CHROMIUM, "chromium")
    _require(CHROMEDRIVER, "chromium-driver")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        raise BrowserMissing(f"{e}: run with /usr/bin/python3 and install Debian's "
                             "python3-selenium (./test.sh installs it)") from e
    # The driver is on this machine: no proxy between selenium and it.
    os.environ["no_proxy"] = os.environ["NO_PROXY"] = "localhost,127.0.0.1"
    profile = tempfile.mkdtemp(prefix="thc-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in CHROMIUM_FLAGS + [f"--user-data-dir={profile}",
                                  f"--window-size={size[0]},{size[1]}"]:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = None
    try:
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        driver.set_page_load_timeout(GUARD_SECONDS)
        driver.set_script_timeout(GUARD_SECONDS)
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": _WATCH})
        # The window's inner size, not its outer one, is what a page sees.
        inner = driver.execute_script("return [innerWidth, innerHeight]")
        outer = driver.get_window_size()
        driver.set_window_size(outer["width"] + size[0] - inner[0],
                               outer["height"] + size[1] - inner[1])
        yield driver
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def page_errors(driver):
    """Console errors, uncaught exceptions, failed loads and parse errors since the last call."""
    errors = [entry["message"] for entry in driver.get_log("browser")
              if entry["level"] == "SEVERE"]
    errors += driver.execute_script(
        "const e = window.__browserErrors || []; return e.splice(0, e.length);")
    parse_error = driver.execute_script(_PARSE_ERROR)
    if parse_error and parse_error not in getattr(driver, "_thc_parse_errors", ()):
        driver._thc_parse_errors = getattr(driver, "_thc_parse_errors", set()) | {parse_error}
        errors.append("parse error: " + " ".join(parse_error.split()))
    return errors


def file_url(path):
    return "file://" + urllib.parse.quote(os.path.abspath(path))


def open_file(driver, path, settle=0.2):
    """Opens the local file, waits for its load and then for `settle` seconds of the page's own
    time (its timers due by then have run: errors of timers and late scripts); returns its
    errors."""
    if not os.path.isfile(path):
        return [f"{path}: no such file"]
    from selenium.common.exceptions import TimeoutException
    driver.get_log("browser")  # what an earlier page left
    driver._thc_parse_errors = set()
    deadline = time.monotonic() + GUARD_SECONDS
    try:
        driver.get(file_url(path))  # returns once the page has loaded
    except TimeoutException:
        pass  # told below, with what the page got to
    while (state := driver.execute_script("return document.readyState")) != "complete":
        if time.monotonic() > deadline:
            return [f"{path}: waited {GUARD_SECONDS} s for the page to load; "
                    f"document.readyState is {state!r}"]
        time.sleep(0.05)
    if settle > 0:
        try:
            driver.execute_async_script(_SETTLE, round(settle * 1000))
        except TimeoutException:
            return [f"{path}: waited {GUARD_SECONDS} s for {settle} s of the page's time to "
                    "pass after its load; its event loop did not get there"] + page_errors(driver)
    return page_errors(driver)


def check_file(path, screenshot=None, size=DEFAULT_SIZE):
    """One call: opens `path` in a fresh headless Chromium and returns its errors ([] when
    clean); with `screenshot`, saves the window as that PNG."""
    with chromium(size) as driver:
        errors = open_file(driver, path)
        if screenshot:
            driver.save_screenshot(screenshot)
        return errors


def main(argv):
    import argparse
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--screenshot", metavar="PNG")
    parser.add_argument("--size", default="%dx%d" % DEFAULT_SIZE, metavar="WxH")
    args = parser.parse_args(argv)
    size = tuple(int(v) for v in args.size.split("x"))
    try:
        errors = check_file(args.file, args.screenshot, size)
    except BrowserMissing as e:
        print(f"browser: {e}", file=sys.stderr)
        return 1
    for e in errors:
        print(f"{args.file}: {e}", file=sys.stderr)
    if not errors:
        print(f"{args.file}: opened with no errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
