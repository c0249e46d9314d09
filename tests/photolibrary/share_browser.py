"""What the scripts that drive the Wi-Fi sharing page in headless Chromium share: starting the
browser (Debian's chromium and chromium-driver, through python3-selenium) at a desktop's or a
phone's width, waiting for real events, reading the page, and watching the browser's console,
where any error fails the script unless the step expected it.

A script exits 0 when every step passed, 1 on the first failure (with what was seen and a
screenshot), 77 when no browser can be started here, saying why: the calling test then fails, or
skips where the person set PZ_ALLOW_SKIP=1 (a machine that cannot hold a browser).

PZ_CHROMIUM names another browser program than Debian's chromium (the tests of what happens when
the browser cannot start point it at one that cannot).
"""
import os
import re
import sys

NO_BROWSER = 77
CHROMIUM = os.environ.get("PZ_CHROMIUM") or "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"
WAIT = 60  # seconds; only ever waited on real events

try:
    from selenium import webdriver
    from selenium.common.exceptions import StaleElementReferenceException, TimeoutException, WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("NO BROWSER: python3-selenium is not installed")
    sys.exit(NO_BROWSER)

# A phone's viewport (the browser lays the page out as a phone's would); else a desktop window.
PHONE = {"width": 390, "height": 844, "pixelRatio": 3.0}


class Page:
    def __init__(self, downloads, screenshot, phone=False):
        self.screenshot = screenshot
        self.phone = phone
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--lang=en-US",
                  "--no-first-run", "--no-proxy-server", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"]:
            options.add_argument(a)
        if phone:
            options.add_experimental_option("mobileEmulation", {"deviceMetrics": PHONE})
        else:
            options.add_argument("--window-size=1100,800")
        options.add_experimental_option("prefs", {
            "download.default_directory": downloads,
            "download.prompt_for_download": False,
            "safebrowsing.enabled": False,
        })
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        if not (os.access(CHROMIUM, os.X_OK) and os.access(DRIVER, os.X_OK)):
            print("NO BROWSER: %s or %s is not installed" % (CHROMIUM, DRIVER))
            sys.exit(NO_BROWSER)
        print("starting the browser")
        try:
            self.driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        except WebDriverException as e:
            print("NO BROWSER: %s cannot start here: %s" % (CHROMIUM, (str(e).strip().splitlines() or [""])[0]))
            sys.exit(NO_BROWSER)
        self.driver.set_page_load_timeout(WAIT)
        self.main = None

    # ---- Outcomes ----

    def fail(self, what):
        print("FAIL: " + what)
        try:
            print("message: " + self.driver.find_element(By.ID, "message").text)
            self.driver.save_screenshot(self.screenshot.replace(".png", "-failure.png"))
        except Exception:
            pass
        self.driver.quit()
        sys.exit(1)

    def check(self, cond, what):
        if not cond:
            self.fail(what)

    def done(self):
        self.console_clean("the end")
        self.driver.quit()
        print("PASS")
        sys.exit(0)

    # ---- The console ----

    def console_clean(self, step, expected=()):
        """Fails on any error in the console since the last look, except lines that match one of
        the `expected` patterns (a refusal the step asked for); each expected one must be there."""
        errors = [e["message"] for e in self.driver.get_log("browser") if e.get("level") == "SEVERE"]
        unexpected = [m for m in errors if not any(re.search(p, m) for p in expected)]
        self.check(not unexpected, "errors in the browser's console at %s: %s" % (step, unexpected))
        for p in expected:
            self.check(any(re.search(p, m) for m in errors), "at %s the console does not show %r: %s" % (step, p, errors))

    # ---- Waiting and reading ----

    def wait_for(self, what, fn, seconds=WAIT):
        # Each wait is named as it starts: a run stopped from outside shows where it stood.
        print("waiting for " + what)
        try:
            return WebDriverWait(self.driver, seconds, poll_frequency=0.1,
                                 ignored_exceptions=[StaleElementReferenceException]).until(lambda d: fn())
        except TimeoutException:
            self.fail("timed out waiting for " + what)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def find(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def message(self):
        return self.js("return document.getElementById('message').textContent")

    def crumbs(self):
        return self.js("return document.getElementById('path').textContent")

    def tile_names(self, array=None):
        # Read in one go: the page replaces its tiles whenever a listing arrives.
        sel = "#sections [data-array='%s'] [data-name]" % array if array else "#sections [data-name]"
        return self.js("return [...document.querySelectorAll(arguments[0])].map(e => e.dataset.name)", sel)

    def tile(self, name):
        for e in self.driver.find_elements(By.CSS_SELECTOR, "#sections [data-name]"):
            if e.get_attribute("data-name") == name:
                return e
        return None

    def open_tile(self, name):
        t = self.wait_for("the tile " + name, lambda: self.tile(name))
        t.find_element(By.CSS_SELECTOR, "a.open, td.name a").click()

    def choose(self, name):
        self.tile(name).find_element(By.CSS_SELECTOR, "input[type=checkbox]").click()

    def answer_dialog(self, text=None, ok=True):
        self.wait_for("the dialog", lambda: self.js("return document.getElementById('ask').open"))
        if text is not None:
            self.find("askInput").send_keys(text)
        self.find("askOk" if ok else "askCancel").click()
        self.wait_for("the dialog to close", lambda: not self.js("return document.getElementById('ask').open"))

    def login(self, password):
        self.wait_for("the password form", lambda: self.find("login").is_displayed())
        field = self.find("password")
        field.clear()
        field.send_keys(password)
        self.driver.find_element(By.CSS_SELECTOR, "#login button").click()

    def requests_of(self, kind):
        """The addresses the page has fetched with ?type=<kind>, in order."""
        return self.js("return performance.getEntriesByType('resource').map(e => e.name)"
                       ".filter(n => n.includes('type=' + arguments[0]))", kind)

    def upload_anyway(self, folder, name, body):
        """Sends a file to the device as a client that ignores the page's checks would, into the
        folder `folder` (its name below the root): [status, answer text]."""
        return self.js("""
            return fetch(location.pathname + arguments[0] + '?type=upload&guid=' + sessionStorage.getItem('guid'),
                         {method: 'POST', headers: {'Ajaxupload': '1', 'X-File-Name': arguments[1]}, body: arguments[2]})
                .then(r => r.text().then(t => [r.status, t]));""", folder, name, body)

    # ---- Tabs and downloads ----

    def in_new_tab(self, what, click, look):
        """Clicks, waits for the tab that opens, runs `look` in it once it has loaded (its answer is
        returned), checks its console and closes it."""
        self.main = self.driver.current_window_handle
        before = set(self.driver.window_handles)
        click()
        handle = self.wait_for("the tab of " + what, lambda: (set(self.driver.window_handles) - before or {None}).pop())
        self.driver.switch_to.window(handle)
        self.wait_for("the tab of %s to load" % what,
                      lambda: self.js("return document.readyState") == "complete" and self.driver.current_url != "about:blank")
        seen = look()
        self.console_clean("the tab of " + what)
        self.driver.close()
        self.driver.switch_to.window(self.main)
        return seen

    @staticmethod
    def downloaded(folder, name):
        """The bytes of a finished download of that name; None while it is not there."""
        path = os.path.join(folder, name)
        if not os.path.exists(path) or any(n.endswith(".crdownload") for n in os.listdir(folder)):
            return None
        with open(path, "rb") as f:
            return f.read()
