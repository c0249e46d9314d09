#!/usr/bin/python3
"""Drives the Wi-Fi sharing page in headless Chromium (Debian's chromium and chromium-driver,
through python3-selenium) against a running photozelto, the way a person would use it.

usage: share_page.py URL FIXTURES DOWNLOADS SCREENSHOT

FIXTURES holds the files the test uploads; DOWNLOADS is where the browser saves; SCREENSHOT is the
PNG of the root page to write. The sharing password is "share-pw", the album ".Secret" is locked
with "album-pw". Exit 0 when every step passed, 1 on the first failure (with what was seen), 77
when no browser can be started here (the caller fails, or skips where PZ_ALLOW_SKIP=1 asks it to).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from share_browser import By, Page  # noqa: E402

URL, FIXTURES, DOWNLOADS, SCREENSHOT = sys.argv[1:5]
page = Page(DOWNLOADS, SCREENSHOT)
driver = page.driver
fail, check, wait_for, js = page.fail, page.check, page.wait_for, page.js
tile_names, tile, open_tile, choose = page.tile_names, page.tile, page.open_tile, page.choose
answer_dialog, login = page.answer_dialog, page.login

# ---- The sharing password, then the root with its three sections ----
driver.get(URL)
login("wrong")
wait_for("the wrong password to be refused", lambda: "not right" in driver.find_element(By.ID, "message").text)
driver.find_element(By.ID, "password").clear()
login("share-pw")
wait_for("the root", lambda: "Holiday" in tile_names("sysitems"))
check(".Trip" in tile_names("items") and ".Secret" in tile_names("items"), "the albums: %s" % tile_names("items"))
check(tile_names("sysitems")[0] == "All Photos", "All Photos first: %s" % tile_names("sysitems"))
check(len(tile_names("docitems")) == 1, "one local-documents entry: %s" % tile_names("docitems"))
headings = [h.text for h in driver.find_elements(By.CSS_SELECTOR, "#sections h2")]
check(headings == ["Albums", "Photo library", "Documents"], "section headings: %s" % headings)
# Thumbnails load (the covers of the albums and of the library).
wait_for("the album covers", lambda: js(
    "return [...document.querySelectorAll('#sections img.thumb')].filter(i => i.complete && i.naturalWidth > 0).length") >= 3)
driver.save_screenshot(SCREENSHOT)

# ---- An album: its pictures; a hostile name stays text ----
open_tile(".Trip")
wait_for("the album", lambda: "it's #1?%" in tile_names())
hostile = "<img src=x onerror=window.__xss=1>"
check(hostile in tile_names(), "the hostile name shown as text: %s" % tile_names())
check(js("return window.__xss === undefined && document.querySelectorAll('#sections img[src=x]').length === 0"),
      "a name ran as markup")
label = tile("it's #1?%").find_element(By.CSS_SELECTOR, ".label").text
check(label == "it's #1?%", "the name with ' # ? %%: %r" % label)
# Its file opens through its own address.
status = js("""return fetch(arguments[0]).then(r => r.status)""",
            tile("it's #1?%").find_element(By.CSS_SELECTOR, "a.open").get_attribute("href"))
check(status == 200, "the picture with ' # ? %% answered %s" % status)

# ---- Three uploads by the file chooser, each with its progress ----
# The rows go once every upload has ended: what each showed at its end is recorded as it comes.
js("""window.__rows = []; window.__ends = [];
      new MutationObserver((changes) => { for (const c of changes) {
          if (c.target.id === 'uploads')
              for (const n of c.addedNodes) window.__rows.push(n.querySelector('.name').textContent);
          if (c.type === 'attributes' && ['done', 'failed'].includes(c.target.className))
              window.__ends.push([c.target.querySelector('.name').textContent, c.target.className,
                                  c.target.querySelector('progress').value]);
      } }).observe(document.getElementById('uploads'), {childList: true, subtree: true, attributes: true,
                                                           attributeFilter: ['class']});""")
uploads = [os.path.join(FIXTURES, n) for n in ["up one.jpg", "up-two.png", "big three.jpg"]]
driver.find_element(By.ID, "upload").send_keys("\n".join(uploads))
wait_for("three upload rows", lambda: len(js("return window.__rows")) == 3)
wait_for("the uploads to end", lambda: len(js("return window.__ends")) == 3)
ends = sorted(js("return window.__ends"))
check(ends == [["big three.jpg", "done", 100], ["up one.jpg", "done", 100], ["up-two.png", "done", 100]],
      "uploads ended as %s" % ends)
wait_for("the rows of the finished uploads to go", lambda: not driver.find_elements(By.CSS_SELECTOR, "#uploads li"))
wait_for("the new tiles", lambda: {"up one", "up-two", "big three"} <= set(tile_names()))

# ---- A new folder with an awkward name ----
driver.find_element(By.ID, "newfolder").click()
answer_dialog("Odd '#?% folder")
wait_for("the new folder", lambda: "Odd '#?% folder" in tile_names())

# ---- A zip of a selection, built, polled and downloaded ----
choose("up one")
choose("it's #1?%")
driver.find_element(By.ID, "zip").click()


def downloaded_zip():
    names = [n for n in os.listdir(DOWNLOADS) if n.endswith(".zip")]
    partial = [n for n in os.listdir(DOWNLOADS) if n.endswith(".crdownload")]
    return names[0] if names and not partial else None


name = wait_for("the zip download", downloaded_zip)
archive = os.path.join(DOWNLOADS, name)
check(subprocess.run(["unzip", "-tq", archive], stdout=subprocess.DEVNULL).returncode == 0, "unzip -t " + archive)
listed = subprocess.run(["unzip", "-Z1", archive], capture_output=True, text=True).stdout.split("\n")
check({"up one.jpg", "it's #1?%.jpg"} <= set(listed), "the zip holds %s" % listed)

# ---- Delete with confirmation (a cancelled one deletes nothing) ----
js("document.querySelectorAll('#sections input:checked').forEach(b => b.click())")
choose("up-two")
driver.find_element(By.ID, "delete").click()
answer_dialog(ok=False)
check("up-two" in tile_names(), "a cancelled delete deleted")
driver.find_element(By.ID, "delete").click()
answer_dialog()
wait_for("the deleted tile to go", lambda: "up-two" not in tile_names())

# ---- A locked album asks for its own password ----
driver.find_element(By.ID, "up").click()
wait_for("the root again", lambda: ".Secret" in tile_names("items"))
open_tile(".Secret")
login("album-pw")
wait_for("the locked album's picture", lambda: "hidden" in tile_names())

# ---- A library album shows its pictures, exported on request ----
driver.find_element(By.ID, "up").click()
wait_for("the root again", lambda: "Holiday" in tile_names("sysitems"))
open_tile("Holiday")
wait_for("the library album", lambda: "sun" in tile_names("sysitems"))
href = tile("sun").find_element(By.CSS_SELECTOR, "a.open").get_attribute("href")
check("guid=" in href, "library item address without guid: " + href)
status = js("return fetch(arguments[0]).then(r => r.status)", href)
check(status == 200, "the library picture answered %s" % status)

# ---- A phone's width: nothing wider than the screen ----
driver.set_window_size(390, 800)
driver.find_element(By.ID, "up").click()
wait_for("the root at a phone's width", lambda: ".Trip" in tile_names("items"))
width = js("return document.documentElement.scrollWidth")
check(width <= 400, "the page is %s px wide on a phone" % width)

page.done()
