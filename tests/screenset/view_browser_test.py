"""`setc view` in a real browser (headless Chromium): the shipped set and a
designer-made one open with no console error and do what the page promises.
Usage: view_browser_test.py SETC SHIPPED.set DESIGNER.txt WORKDIR"""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
import browser  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

SETC = SHIPPED = DESIGNER = WORK = None
THC_PAGE = 7  # the THC page of the shipped set
driver = None


def setc(*args):
    subprocess.run([SETC, *args], check=True)


def view(set_path, name, images=None):
    out = os.path.join(WORK, name)
    setc("view", *(["--images", images] if images else []), set_path, out)
    return out


def compile_text(text, name):
    src = os.path.join(WORK, name + ".txt")
    with open(src, "w", encoding="utf-8") as f:
        f.write(text)
    out = os.path.join(WORK, name + ".set")
    setc("compile", src, out)
    return out


def record_lines(set_path):
    """(page, line) of every record, from the set's text form."""
    # In the scratch folder: the set may be the shipped one in dist/.
    text_path = os.path.join(WORK, os.path.basename(set_path) + ".txt")
    setc("decompile", set_path, text_path)
    page, out = None, []
    with open(text_path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"page (\d+)$", line.rstrip("\n"))
            if m:
                page = int(m.group(1))
            elif line.startswith("  "):
                out.append((page, line))
    return out


def png(path, colour, fmt="PNG"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", "16x16", "xc:" + colour, f"{fmt}:{path}"], check=True)


def setUpModule():
    global _browser, driver
    _browser = browser.chromium((1366, 900))
    driver = _browser.__enter__()


def tearDownModule():
    _browser.__exit__(None, None, None)


def js(script, *args):
    return driver.execute_script(script, *args)


class ViewTest(unittest.TestCase):
    page_path = None

    def open(self):
        self.assertEqual(browser.open_file(driver, self.page_path), [])
        self.assertEqual(js("return document.documentElement.dataset.ready"), "1")

    def tearDown(self):
        self.assertEqual(browser.page_errors(driver), [])

    def tab(self, page):
        return driver.find_element(By.CSS_SELECTOR, f'#tabs button[data-page="{page}"]')

    def controls(self, page, selector=""):
        return driver.find_elements(By.CSS_SELECTOR, f'.stage[data-page="{page}"] .ctl{selector}')

    def panel(self):
        p = driver.find_element(By.ID, "panel")
        self.assertTrue(p.is_displayed(), "no panel shown")
        return p

    def search(self, text):
        box = driver.find_element(By.ID, "search")
        box.send_keys(Keys.CONTROL + "a", Keys.DELETE)  # as a person empties it
        box.send_keys(text)

    def badges(self):
        """Page -> the hit count its tab shows (pages without a shown badge left out)."""
        out = {}
        for b in driver.find_elements(By.CSS_SELECTOR, "#tabs button[data-page]"):
            badge = b.find_element(By.CLASS_NAME, "badge")
            if badge.is_displayed():
                out[int(b.get_attribute("data-page"))] = int(badge.text)
        return out


class ShippedSet(ViewTest):
    @classmethod
    def setUpClass(cls):
        cls.page_path = view(SHIPPED, "shipped.html")
        cls.records = record_lines(SHIPPED)

    def setUp(self):
        self.open()

    def test_a_tab_per_page_and_nothing_fetched(self):
        pages = sorted({page for page, _ in self.records})
        tabs = [int(b.get_attribute("data-page"))
                for b in driver.find_elements(By.CSS_SELECTOR, "#tabs button[data-page]")]
        self.assertEqual(tabs, pages)
        for page in pages:
            self.assertEqual(len(self.controls(page)),
                             sum(1 for p, _ in self.records if p == page), page)
        # Everything is in the file: no resource was loaded beside it.
        self.assertEqual(js("return performance.getEntriesByType('resource').length"), 0)

    def test_hovering_dro_1000_on_the_thc_page(self):
        # Pinned on purpose: the arc voltage DRO that the THC page must show.
        self.tab(THC_PAGE).click()
        dros = self.controls(THC_PAGE, '[data-kind="DRO"][data-code="1000"]')
        self.assertEqual(len(dros), 1)
        ActionChains(driver).move_to_element(dros[0]).perform()
        text = self.panel().text
        self.assertIn("OEM code 1000 (user DRO)", text)
        self.assertIn("Format %4.0f", text)
        self.assertIn(f"page {THC_PAGE}", text)

    def test_search_counts_hits_per_page(self):
        for query in ["GetUserLED(1005)", "F5", "1021"]:
            with self.subTest(query):
                self.search(query)
                hits = {}
                for e in driver.find_elements(By.CSS_SELECTOR, ".ctl.hit"):
                    page = int(e.find_element(By.XPATH, "..").get_attribute("data-page"))
                    hits[page] = hits.get(page, 0) + 1
                self.assertEqual(self.badges(), hits)
                self.assertEqual(driver.find_element(By.ID, "hits").text,
                                 f"{sum(hits.values())} controls match")
        # The toggle of LED 1005 on the THC page, found by its script; the
        # count agrees with the set's own text form.
        self.search("GetUserLED(1005)")
        expected = {}
        for page, line in self.records:
            if "GetUserLED(1005)" in line:
                expected[page] = expected.get(page, 0) + 1
        self.assertEqual(self.badges(), expected)
        self.assertIn(THC_PAGE, expected)
        self.tab(THC_PAGE).click()
        toggles = self.controls(THC_PAGE, ".hit")
        self.assertEqual(len(toggles), expected[THC_PAGE])
        ActionChains(driver).move_to_element(toggles[0]).perform()
        lines = [li.text for li in self.panel().find_elements(By.CSS_SELECTOR, "ol.script li")]
        self.assertIn("If GetUserLED(1005) Then", lines)
        self.assertIn("Action runs its script", self.panel().text)
        self.search("")
        self.assertEqual(self.badges(), {})
        self.assertEqual(driver.find_elements(By.CSS_SELECTOR, ".ctl.hit"), [])

    def test_keyboard_tab_reaches_controls_and_shows_their_panel(self):
        driver.find_element(By.ID, "search").click()
        for _ in range(60):
            ActionChains(driver).send_keys(Keys.TAB).perform()
            if js("return document.activeElement.classList.contains('ctl')"):
                break
        else:
            self.fail("Tab never reached a control")
        number = js("return document.activeElement.dataset.n")
        self.assertIn(f"record {number} ", self.panel().text)
        ActionChains(driver).send_keys(Keys.TAB).perform()
        following = js("return document.activeElement.dataset.n")
        self.assertNotEqual(following, number)
        self.assertIn(f"record {following} ", self.panel().text)
        ActionChains(driver).send_keys(Keys.ESCAPE).perform()
        self.assertFalse(driver.find_element(By.ID, "panel").is_displayed())

    def test_table_of_all_controls(self):
        driver.find_element(By.CSS_SELECTOR, '#tabs button[data-view="table"]').click()
        rows = driver.find_elements(By.CSS_SELECTOR, "#table-view tbody tr")
        self.assertEqual(len(rows), len(self.records))
        column = js("return [...document.querySelectorAll('#table-view th')]"
                    ".map(th => th.textContent.trim())")
        for key in ("p", "kt", "cs"):
            driver.find_element(By.CSS_SELECTOR,
                                f'#table-view th button[data-sort="{key}"]').click()
            cells = js("const i = arguments[0]; return [...document.querySelectorAll("
                       "'#table-view tbody tr')].map(tr => tr.cells[i].textContent)",
                       column.index({"p": "Page", "kt": "Kind", "cs": "Code"}[key]))
            if key == "p":
                self.assertEqual(cells, sorted(cells, key=int))
            elif key == "kt":
                runs = [c for i, c in enumerate(cells) if i == 0 or c != cells[i - 1]]
                self.assertEqual(len(runs), len(set(cells)), "each kind in one run")
            else:
                codes = [int(c) for c in cells if c.isdigit()]
                self.assertEqual(codes, sorted(codes))
                self.assertEqual(cells[:len(codes)], [str(c) for c in codes],
                                 "OEM codes first, then the host's own functions")
        # A row leads to its control on its page.
        self.search("GetUserLED(1005)")
        rows = driver.find_elements(By.CSS_SELECTOR, "#table-view tbody tr")
        self.assertEqual(len(rows), sum(self.badges().values()))
        rows[-1].find_element(By.CSS_SELECTOR, "button.go").click()
        number = js("return document.activeElement.dataset.n")
        self.assertTrue(number)
        self.assertIn(f"record {number} ", self.panel().text)


class DesignerSet(ViewTest):
    @classmethod
    def setUpClass(cls):
        host = os.path.join(WORK, "host")
        shutil.rmtree(host, ignore_errors=True)
        png(os.path.join(host, "Bitmaps", "background.PNG"), "#14c814")
        png(os.path.join(host, "buttons", "zero.bmp"), "#dc1414", "BMP3")
        png(os.path.join(host, "DISEÑO", "botón.png"), "#1428e6")
        designer = os.path.join(WORK, "designer.set")
        setc("compile", DESIGNER, designer)
        cls.page_path = view(designer, "designer.html", host)

    def setUp(self):
        self.open()

    def test_controls_above_a_late_background(self):
        for page in (1, 2):
            self.tab(page).click()
            backgrounds = self.controls(page, ".bg")
            self.assertEqual(len(backgrounds), 1)
            self.assertIn("image", backgrounds[0].get_attribute("class"))
            for e in self.controls(page, ":not(.bg)"):
                on_top = js("const r = arguments[0].getBoundingClientRect();"
                            "return document.elementFromPoint(r.x + r.width / 2,"
                            " r.y + r.height / 2).closest('.ctl') === arguments[0]", e)
                self.assertTrue(on_top, e.get_attribute("aria-label"))
                e.click()  # fails when anything covers it
                self.assertIn(f"record {e.get_attribute('data-n')} ", self.panel().text)

    def test_what_the_panels_show(self):
        def panel_of(selector):
            e = self.controls(1, selector)
            self.assertEqual(len(e), 1, selector)
            ActionChains(driver).move_to_element(e[0]).perform()
            return self.panel()

        # Images found in another letter case, accented names too.
        for code in ("1021", "fn 34"):
            self.assertIn("image", self.controls(1, f'[data-code="{code}"]')[0]
                          .get_attribute("class"))
        self.assertIn("Image Diseño\\Botón.png: found",
                      panel_of('[data-code="1021"]').text)
        self.assertIn("Hotkey F5", panel_of('[data-code="1021"]').text)
        # Script lines ended by a bare CR, one line each.
        lines = panel_of('[data-code="fn 34"]').find_elements(By.CSS_SELECTOR, "ol.script li")
        self.assertEqual([li.text for li in lines], ['Code "G92.2"', "Call SetDRO(0, 0)"])
        # The kind 4 text button shows its face; a label's markup-like text stays text.
        self.assertEqual(self.controls(1, '[data-kind="text button"]')[0].text,
                         "Load G-Code\nOEM 216")
        self.assertEqual(self.controls(1, '[data-kind="label"]')[0].text, "Reset < & >")
        self.assertIn("Format %X", panel_of('[data-code="800"]').text)
        # No image there: the placeholder, and the panel says so.
        self.tab(2).click()
        button = self.controls(2, '[data-code="1"]')[0]
        self.assertNotIn("image", button.get_attribute("class"))
        ActionChains(driver).move_to_element(button).perform()
        self.assertIn("Buttons\\Page1.png: not found under", self.panel().text)

    def test_a_long_script_in_full(self):
        self.tab(2).click()
        button = self.controls(2, '[data-code="fn 34"]')[0]
        button.click()
        panel = self.panel()
        lines = [li.get_attribute("textContent")
                 for li in panel.find_elements(By.CSS_SELECTOR, "ol.script li")]
        self.assertEqual(lines, [f"SetUserDRO(1000, {n})" for n in range(1, 81)])
        # Taller than the window: the wheel over the focused control scrolls it.
        self.assertGreater(
            js("return arguments[0].scrollHeight - arguments[0].clientHeight", panel), 0)
        ActionChains(driver).scroll_from_origin(ScrollOrigin.from_element(button), 0, 300).perform()
        self.assertGreater(js("return arguments[0].scrollTop", panel), 0)


class OddSets(ViewTest):
    def test_findings_lead_to_their_controls(self):
        odd = compile_text(
            'page 1\n'
            '  dro function=12 oemCode=1000 rect=10,10,90,30 format="%s"\n'
            '  button function=32 rect=10,40,90,70\n'
            'colours 0 0 0 0 0 0 0 0 0 0\n', "findings")
        self.page_path = view(odd, "findings.html")
        self.open()
        findings = driver.find_element(By.ID, "findings")
        self.assertIn("setc check: 1 error, 1 note", findings.text)
        link = findings.find_element(By.CSS_SELECTOR, "li.error button.go")
        self.assertIn("record 1 (page 1, dro)", link.text)
        link.click()
        self.assertEqual(js("return document.activeElement.dataset.n"), "1")
        self.assertIn("Check: error", self.panel().text)

    def test_many_pages(self):
        text = "".join(f"page {n}\n  button function=32 oemCode=1 rect=10,10,90,40\n"
                       for n in range(64))
        many = compile_text(text + "colours 0 0 0 0 0 0 0 0 0 0\n", "many")
        self.page_path = view(many, "many.html")
        self.open()
        tabs = driver.find_elements(By.CSS_SELECTOR, "#tabs button[data-page]")
        self.assertEqual(len(tabs), 64)
        self.assertTrue(all(t.is_displayed() for t in tabs))
        tabs[-1].click()
        self.assertEqual(len([e for e in self.controls(63) if e.is_displayed()]), 1)

    def test_hostile_text_stays_text(self):
        caption = '</script><script>window.pwned = 1</script><img src=x onerror="window.pwned = 2">'
        escaped = caption.replace("\\", "\\\\").replace('"', '\\"')
        hostile = compile_text(
            'page 1\n'
            f'  label function=-1 rect=10,10,600,60 altText="{escaped}" caption="{escaped}"\n'
            f'  button function=34 rect=10,70,200,100 script="{escaped}\\r\\n"\n'
            'colours 0 0 0 0 0 0 0 0 0 0\n', 'hostile <title> & "x"')
        self.page_path = view(hostile, "hostile.html")
        self.open()
        self.assertIsNone(js("return window.pwned"))
        self.assertEqual(self.controls(1, '[data-kind="label"]')[0].text, caption)
        self.assertEqual(driver.title, 'hostile <title> & "x".set')

    def test_only_the_pages_own_script_runs(self):
        # Markup slipped into the page past the escaping (an event attribute,
        # an inline script) does not run: the page's content policy lets its
        # own script run by its hash and nothing else inline.
        two = compile_text(
            'page 1\n  button function=32 oemCode=1 rect=10,10,90,40\n'
            'page 2\n  button function=32 oemCode=2 rect=10,10,90,40\n'
            'colours 0 0 0 0 0 0 0 0 0 0\n', "slipped")
        self.page_path = view(two, "slipped.html")
        with open(self.page_path, encoding="utf-8") as f:
            page = f.read()
        self.assertEqual(page.count("<body>"), 1)
        slipped = ('<img src="slipped-missing.png" onerror="window.pwned = 1">'
                   '<script>window.pwned = 2</script>'
                   '<button id="slipped" onclick="window.pwned = 3">x</button>')
        with open(self.page_path, "w", encoding="utf-8") as f:
            f.write(page.replace("<body>", "<body>" + slipped))
        errors = browser.open_file(driver, self.page_path)
        driver.find_element(By.ID, "slipped").click()
        errors += browser.page_errors(driver)
        self.assertIsNone(js("return window.pwned"))
        blocked = [e for e in errors if "Content Security Policy" in e]
        self.assertTrue(blocked, errors)
        self.assertEqual([e for e in errors if e not in blocked and "slipped-missing.png" not in e
                          and "blocked by the page policy" not in e], [])
        # The page's own script ran and works.
        self.assertEqual(js("return document.documentElement.dataset.ready"), "1")
        self.tab(2).click()
        button = self.controls(2, '[data-code="2"]')[0]
        ActionChains(driver).move_to_element(button).perform()
        self.assertIn("OEM code 2", self.panel().text)


if __name__ == "__main__":
    SETC, SHIPPED, DESIGNER, WORK = sys.argv[1:5]
    del sys.argv[1:5]
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(verbosity=2)
