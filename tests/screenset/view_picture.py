"""Draws the README's picture of `setc view` (docs/view.png) from the shipped
set: the THC page in headless Chromium at 1366 x 768, searched for the THC
toggle's LED, with the pointer on that toggle and its panel open. The same
set and setc give the same bytes on this machine; the picture replaces OUT
only when it differs, and then says so.

    /usr/bin/python3 view_picture.py SETC SHIPPED.set OUT.png WORKDIR

Exit status 0 when drawn, 1 when the page did not open cleanly or the
toggle was not found (the message says which)."""

import filecmp
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
import browser  # noqa: E402

THC_PAGE = 7  # the THC page of the shipped set
SEARCH = "GetUserLED(1005)"  # the THC toggle's script reads its LED
SIZE = (1366, 768)

# The text caret blinks on its own clock: hidden, the same page gives the
# same pixels. Nothing else on the page moves by itself.
NO_CARET = """
const s = document.createElement('style');
s.textContent = '* { caret-color: transparent !important; }';
document.head.appendChild(s);
"""


def draw(setc, shipped, png, work):
    """Draws the picture into `png`; returns the page's errors ([] when drawn)."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By

    html = os.path.join(work, "view.html")
    subprocess.run([setc, "view", shipped, html], check=True)
    with browser.chromium(SIZE) as driver:
        errors = browser.open_file(driver, html)
        if errors:
            return errors
        driver.execute_script(NO_CARET)
        driver.find_element(By.CSS_SELECTOR, f'#tabs button[data-page="{THC_PAGE}"]').click()
        box = driver.find_element(By.ID, "search")
        box.click()
        box.send_keys(SEARCH)
        hits = driver.find_elements(By.CSS_SELECTOR, f'.stage[data-page="{THC_PAGE}"] .ctl.hit')
        if not hits:
            return [f"no control of page {THC_PAGE} matches {SEARCH}"]
        ActionChains(driver).move_to_element(hits[0]).perform()
        if not driver.find_element(By.ID, "panel").is_displayed():
            return [f"no panel shown with the pointer on the control that matches {SEARCH}"]
        errors = browser.page_errors(driver)
        driver.save_screenshot(png)
    return errors


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    setc, shipped, out, work = argv
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    drawn = os.path.join(work, "view.png")
    errors = draw(setc, shipped, drawn, work)
    for e in errors:
        print(f"view picture: {e}", file=sys.stderr)
    if errors:
        return 1
    if os.path.exists(out) and filecmp.cmp(drawn, out, shallow=False):
        print(f"{out}: as drawn")
    else:
        # Beside the target and renamed: a failed copy leaves the old picture.
        shutil.copyfile(drawn, out + ".tmp")
        os.replace(out + ".tmp", out)
        print(f"{out}: drawn anew, the view has changed (commit it)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
