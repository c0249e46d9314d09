#!/usr/bin/python3
"""What the Wi-Fi sharing page says is what the device did, in headless Chromium: the albums of
the photo library are not deleted from the root, and the page says so rather than "Deleted." (and
asks nothing, sends nothing, when they are all that was chosen); a delete of a local album beside
one deletes the album and says both; a file named ".jpg" (a name without an extension, as the
device reads names) is refused by the page in the device's own words, before a byte is sent; a
file named "..jpg" is uploaded. Any error in the browser's console that a step did not ask for
fails it.

usage: share_page_said.py URL FIXTURES DOWNLOADS SCREENSHOT

FIXTURES holds ".jpg" and "..jpg", both pictures. The sharing password is "share-pw"; the albums
".Trip" and ".Gone" are open, the library album "Holiday" holds a picture.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from share_browser import Page  # noqa: E402

URL, FIXTURES, DOWNLOADS, SCREENSHOT = sys.argv[1:5]
page = Page(DOWNLOADS, SCREENSHOT)
driver = page.driver

KEPT = "Albums of the photo library are not deleted from this page: Holiday."


def dialog_open():
    return page.js("return document.getElementById('ask').open")


driver.get(URL)
page.login("share-pw")
page.wait_for("the root", lambda: "Holiday" in page.tile_names("sysitems") and ".Gone" in page.tile_names("items"))

# ---- Only library albums chosen: nothing is asked or sent, and the page says why ----
page.choose("Holiday")
page.find("delete").click()
page.wait_for("the page to answer the delete", lambda: page.message() != "" or dialog_open())
page.check(not dialog_open(), "a delete of a library album asks %r" %
           page.js("return document.getElementById('askText').textContent"))
page.check(page.message() == KEPT, "a delete of a library album says %r" % page.message())
page.check(page.requests_of("delete") == [], "a delete was sent: %s" % page.requests_of("delete"))
page.check("Holiday" in page.tile_names("sysitems"), "the library album is no longer listed")

# ---- With a local album: the dialog says what stays, the album goes, and the message says what did not ----
page.choose(".Gone")
page.find("delete").click()
asked = page.wait_for("the delete dialog", lambda: dialog_open() and
                      page.js("return document.getElementById('askText').textContent"))
page.check(asked.split("\n")[1:] == ["Gone", KEPT], "the delete dialog reads %r" % asked)
page.answer_dialog()
page.wait_for("the album to go", lambda: ".Gone" not in page.tile_names("items"))
page.check(page.message() == "Deleted. " + KEPT, "the delete says %r" % page.message())
page.check("Holiday" in page.tile_names("sysitems"), "the library album is no longer listed")
page.console_clean("the deletes")

# ---- ".jpg" has no extension on the device: refused before it is sent, in the device's words ----
page.open_tile(".Trip")
page.wait_for("the album", lambda: "Day 1" in page.tile_names())
page.find("upload").send_keys(os.path.join(FIXTURES, ".jpg"))
page.wait_for("the refusal of .jpg", lambda: page.message() != "")
refusal = page.message()
page.check(refusal.startswith("\u201c.jpg\u201d was not uploaded: only pictures"), "refusing .jpg: %r" % refusal)
page.check(page.requests_of("upload") == [], ".jpg was sent: %s" % page.requests_of("upload"))
answer = page.upload_anyway(".Trip", ".jpg", "x")
page.check(answer == [415, refusal], "the device answers %s" % answer)
page.console_clean("the refused upload", expected=[r"type=upload.* 415"])

# ---- "..jpg" is a picture's name like any other ----
page.find("upload").send_keys(os.path.join(FIXTURES, "..jpg"))
page.wait_for("the upload of ..jpg", lambda: page.message() not in ("", refusal))
page.check(page.message() == "Uploaded ..jpg.", "uploading ..jpg says %r" % page.message())
page.console_clean("the upload")
driver.save_screenshot(SCREENSHOT)
page.done()
