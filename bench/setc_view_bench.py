"""Benchmark of `setc view` (not a test): the shipped set and a set of 2000
records (the shipped records again and again, each copy on pages of its own)
made into web pages and opened in headless Chromium. Prints the size of each
page and how long setc, the browser's opening, a search and the table take.

    /usr/bin/python3 bench/setc_view_bench.py [SETC [SET]]

SETC and SET default to dist/tools/setc and the shipped set in dist/ (run
./run.sh build first; THC_BUILD and THC_DIST as for ./test.sh), the set's
file name as the build's payload-names.sh gives it. Needs chromium, chromium-driver and python3-selenium
(./test.sh installs them)."""

import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "browser"))
import browser  # noqa: E402

RECORDS = 2000
RUNS = 5

# Times in the page, from the start of the navigation: the view built (its
# own mark), the load event and the first paint of the pages; then a search
# and the table of all controls.
MEASURE = """
const done = arguments[arguments.length - 1];
function measure(paint) {
  const nav = performance.getEntriesByType('navigation')[0];
  const ready = performance.getEntriesByName('setc-view-ready')[0].startTime;
  const box = document.getElementById('search');
  let t = performance.now();
  box.value = 'GetUserLED';
  box.dispatchEvent(new Event('input'));
  const search = performance.now() - t;
  t = performance.now();
  document.querySelector('#tabs button[data-view="table"]').click();
  const table = performance.now() - t;
  done([ready, nav.loadEventEnd, paint, search, table]);
}
new PerformanceObserver((list, observer) => {
  const fcp = list.getEntriesByName('first-contentful-paint')[0];
  if (!fcp) return;
  observer.disconnect();
  measure(fcp.startTime);
}).observe({ type: 'paint', buffered: true });
"""


def many_records(text, count):
    """The text form of a set of `count` records made of the records of `text`."""
    records, page = [], None
    colours = ""
    for line in text.splitlines():
        m = re.match(r"page (\d+)$", line)
        if m:
            page = int(m.group(1))
        elif line.startswith("  "):
            records.append((page, line))
        elif line.startswith("colours"):
            colours = line
    out, copy = [], 0
    while len(out) < count:
        out += [(page + 100 * copy, line) for page, line in records][:count - len(out)]
        copy += 1
    lines, last = [], None
    for page, line in out:
        if page != last:
            lines.append(f"page {page}")
            last = page
        lines.append(line)
    return "\n".join(lines + [colours, ""])


def timed(command):
    t = time.perf_counter()
    subprocess.run(command, check=True)
    return time.perf_counter() - t


def folder(variable, default):
    path = os.environ.get(variable) or os.path.join(ROOT, default)
    return path if os.path.isabs(path) else os.path.join(ROOT, path)


def payload_name(variable):
    """A payload file name as the root CMakeLists.txt defines it, from the
    payload-names.sh that the native build writes."""
    names = os.path.join(folder("THC_BUILD", "build"), "native", "payload-names.sh")
    with open(names, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == variable:
                return value.strip("'")
    raise SystemExit(f"{names} names no {variable}: build first (./run.sh build)")


def main(argv):
    dist = folder("THC_DIST", "dist")
    setc = argv[0] if argv else os.path.join(dist, "tools", "setc")
    shipped = argv[1] if len(argv) > 1 else os.path.join(dist, payload_name("THC_SCREENSET_NAME"))
    work = tempfile.mkdtemp(prefix="setc-view-bench-")
    text = os.path.join(work, "shipped.txt")
    subprocess.run([setc, "decompile", shipped, text], check=True)
    with open(text, encoding="utf-8") as f:
        big_text = many_records(f.read(), RECORDS)
    big = os.path.join(work, "big.set")
    with open(os.path.join(work, "big.txt"), "w", encoding="utf-8") as f:
        f.write(big_text)
    subprocess.run([setc, "compile", os.path.join(work, "big.txt"), big], check=True)

    rows = []
    with browser.chromium() as driver:
        driver.set_script_timeout(10)
        for name, path in (("shipped set", shipped), (f"{RECORDS} records", big)):
            html = os.path.join(work, os.path.basename(path) + ".html")
            setc_s = statistics.median(timed([setc, "view", path, html]) for _ in range(RUNS))
            errors = browser.open_file(driver, html)  # a first load warms the browser's caches
            if errors:
                sys.exit(f"{html}: {errors}")
            runs = []
            for _ in range(RUNS):
                browser.open_file(driver, html, settle=0)
                runs.append(driver.execute_async_script(MEASURE))
            errors = browser.page_errors(driver)
            if errors:
                sys.exit(f"{html}: {errors}")
            records = driver.execute_script(
                "return JSON.parse(document.getElementById('set-data').textContent).recs.length")
            shown = [max(r[0], r[1], r[2]) for r in runs]  # built, loaded and painted
            rows.append((name, records, os.path.getsize(html), setc_s * 1000,
                         statistics.median(shown), max(shown),
                         statistics.median(r[0] for r in runs),
                         statistics.median(r[2] for r in runs),
                         statistics.median(r[3] for r in runs),
                         statistics.median(r[4] for r in runs)))
    print(f"setc view, {RUNS} runs each, medians (opened: the worst too); no --images")
    print("| set | records | HTML bytes | setc view ms | opened ms (median / worst) "
          "| view built ms | first paint ms | search ms | table built ms |")
    print("|---|---:|---:|---:|---|---:|---:|---:|---:|")
    for name, records, size, setc_ms, shown, worst, built, paint, search, table in rows:
        print(f"| {name} | {records} | {size:,} | {setc_ms:.0f} | {shown:.0f} / {worst:.0f} "
              f"| {built:.0f} | {paint:.0f} | {search:.1f} | {table:.0f} |".replace(",", " "))
    big_row = rows[-1]
    print(f"{RECORDS} records: opened in {big_row[4]:.0f} ms (limit 1000), "
          f"{big_row[2] / 1024 / 1024:.2f} MB of HTML (limit 2)")
    subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    main(sys.argv[1:])
