#!/usr/bin/python3
"""Names on the Wi-Fi sharing page, in headless Chromium: an album made with dots in its name is
listed and shown whole; a library album whose name begins with a dot is shown with it (only a local
album's folder dot is left off); one item is "1 item"; a new folder's name is sent as typed and the
device decides (a backslash makes a folder; "." and ".." are refused, each with a message of its
own); the delete and password dialogs name an album as the rest of the page does, without its dot.
Any error in the browser's console fails it.

usage: share_page_names.py URL DOWNLOADS SCREENSHOT

The sharing password is "share-pw"; the album ".Trip" is open (its folder "Day 1" holds one
picture), ".Secret" is locked with "album-pw"; the library album ".hidden lib" holds one picture.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from share_browser import By, Page  # noqa: E402

URL, DOWNLOADS, SCREENSHOT = sys.argv[1:4]
page = Page(DOWNLOADS, SCREENSHOT)
driver = page.driver


def new_folder(name):
    page.find("newfolder").click()
    page.answer_dialog(name)


def dialog_text(what, starts=""):
    """The text of the page's dialog once it is open and reads as expected so far."""
    return page.wait_for(what, lambda: page.js(
        "const d = document.getElementById('ask'), t = document.getElementById('askText').textContent;"
        "return d.open && t.startsWith(arguments[0]) ? t : null", starts))


def answer_open_dialog(ok, text=None):
    # Counted by its close events: the next dialog may open before a look could find it closed.
    closed = page.js("return window.__closes")
    if text is not None:
        page.find("askInput").send_keys(text)
    page.find("askOk" if ok else "askCancel").click()
    page.wait_for("the dialog to close", lambda: page.js("return window.__closes") > closed)


def label(name):
    return page.tile(name).find_element(By.CSS_SELECTOR, ".label").text


def meta(name):
    return page.tile(name).find_element(By.CSS_SELECTOR, ".meta").text


def count():
    return page.js("return document.getElementById('count').textContent")


driver.get(URL)
page.js("window.__closes = 0; document.getElementById('ask').addEventListener('close', () => window.__closes++)")
page.login("share-pw")
page.wait_for("the root", lambda: ".Trip" in page.tile_names("items"))

# ---- A library album's name is its own, dot and all; one item is one ----
page.wait_for("the library album", lambda: ".hidden lib" in page.tile_names("sysitems"))
page.check(label(".hidden lib") == ".hidden lib", "the library album is shown as %r" % label(".hidden lib"))
page.check(meta(".hidden lib") == "1 item", "the library album holds %r" % meta(".hidden lib"))
box = page.tile(".hidden lib").find_element(By.CSS_SELECTOR, "input[type=checkbox]")
page.check(box.get_attribute("aria-label") == "Choose .hidden lib", "its box is %r" % box.get_attribute("aria-label"))
page.choose(".hidden lib")
page.find("delete").click()
page.wait_for("the answer to its delete", lambda: page.message() != "")
page.check(page.message() == "Albums of the photo library are not deleted from this page: .hidden lib.",
           "its delete says %r" % page.message())
page.choose(".hidden lib")
page.open_tile(".Trip")
page.wait_for("the album", lambda: "Day 1" in page.tile_names())
page.check(meta("Day 1") == "1 item", "the folder of one picture holds %r" % meta("Day 1"))
page.open_tile("Day 1")
page.wait_for("the folder", lambda: page.tile_names() == ["sea"])
page.check(count() == "1 item", "the folder of one picture counts %r" % count())
page.find("up").click()
page.wait_for("the album again", lambda: "Day 1" in page.tile_names())
page.find("up").click()
page.wait_for("the root", lambda: ".Trip" in page.tile_names("items"))
page.console_clean("the library album and one item")

# ---- An album made with dots in its name: listed and shown whole ----
albums = page.tile_names("items")
new_folder("Paris 2024.06")
page.wait_for("the new album", lambda: len(page.tile_names("items")) == len(albums) + 1)
page.check(".Paris 2024.06" in page.tile_names("items"), "the albums are listed as %s" % page.tile_names("items"))
page.check(label(".Paris 2024.06") == "Paris 2024.06", "the new album is shown as %r" % label(".Paris 2024.06"))
page.check(page.message() == "", "making the album says %r" % page.message())
page.console_clean("the album with dots")

# ---- A new folder's name goes to the device as typed; the device decides ----
page.open_tile(".Trip")
page.wait_for("the album", lambda: "Day 1" in page.tile_names())
sent = len(page.requests_of("createdir"))
new_folder("a\\b")
page.wait_for("the answer for a\\b", lambda: "a\\b" in page.tile_names() or page.message() != "")
page.check("a\\b" in page.tile_names() and page.message() == "",
           "a\\b: listed %s, the page says %r" % (page.tile_names(), page.message()))
page.check(len(page.requests_of("createdir")) == sent + 1, "a\\b was not sent: %s" % page.requests_of("createdir"))
for name in [".", ".."]:
    before = sorted(page.tile_names())
    sent = len(page.requests_of("createdir"))
    page.js("document.getElementById('message').textContent = ''")
    new_folder(name)
    page.wait_for("the answer for " + name, lambda: page.message() != "")
    said = "A folder cannot be named \u201c%s\u201d." % name
    page.check(page.message() == said, "refusing %r the page says %r" % (name, page.message()))
    page.check(len(page.requests_of("createdir")) == sent + 1, "%r was not sent to the device" % name)
    page.check(sorted(page.tile_names()) == before, "after %r the album lists %s" % (name, page.tile_names()))
page.console_clean("the new folders")

# ---- The delete and password dialogs name albums without their dot ----
page.find("up").click()
page.wait_for("the root", lambda: ".Secret" in page.tile_names("items"))
page.choose(".Paris 2024.06")
page.choose(".Secret")
boxes = page.js("return [...document.querySelectorAll('#sections [data-array=items] input:checked')]"
                ".map(b => b.getAttribute('aria-label'))")
page.check(sorted(boxes) == ["Choose Paris 2024.06", "Choose Secret"], "the chosen boxes are labelled %s" % boxes)
page.find("delete").click()
asked = dialog_text("the delete dialog")
page.check(asked.split("\n")[-1] == "Paris 2024.06, Secret", "the delete dialog reads %r" % asked)
answer_open_dialog(True)
asked = dialog_text("the password dialog", "The password of")
page.check(asked == "The password of \u201cSecret\u201d:", "the password dialog reads %r" % asked)
answer_open_dialog(False)
page.check({".Paris 2024.06", ".Secret"} <= set(page.tile_names("items")), "deleted without the password")
# Again, with the password: both go.
page.find("delete").click()
dialog_text("the delete dialog")
answer_open_dialog(True)
dialog_text("the password dialog", "The password of")
answer_open_dialog(True, "album-pw")
page.wait_for("the deleted albums to go", lambda: not {".Paris 2024.06", ".Secret"} & set(page.tile_names("items")))
page.check(page.message() == "Deleted.", "the delete says %r" % page.message())
driver.save_screenshot(SCREENSHOT)
page.done()
