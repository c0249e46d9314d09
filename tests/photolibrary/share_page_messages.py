#!/usr/bin/python3
"""What the Wi-Fi sharing page tells its user, in headless Chromium: the display names in its
path, a message that goes once the next action succeeds, a folder name of blanks refused, a file
of a type the place does not take refused before a byte is sent (in the device's own words), an
empty file uploaded, finished upload rows that go, a zip whose status ends (and one whose status
cannot be fetched: the device cannot be reached), the local documents listed once in list view, the
Documents entry that a delete leaves with its archives (saying so), the dialog answered from the
keyboard (Enter for OK, Escape to cancel), and the wait the device asks for after too many wrong
passwords. Any error in the browser's console that a step did not ask for fails it.

usage: share_page_messages.py URL FIXTURES DOWNLOADS SCREENSHOT

FIXTURES holds the files to upload: "notes.txt", "empty.zip" (no bytes) and "up.jpg". The
sharing password is "share-pw"; the album ".Trip" holds the picture "it's #1?%".
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from share_browser import By, Page  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

URL, FIXTURES, DOWNLOADS, SCREENSHOT = sys.argv[1:5]
page = Page(DOWNLOADS, SCREENSHOT)
driver = page.driver


def new_folder(name):
    page.find("newfolder").click()
    page.answer_dialog(name)


def upload(*names):
    page.find("upload").send_keys("\n".join(os.path.join(FIXTURES, n) for n in names))


driver.get(URL)
page.login("share-pw")
page.wait_for("the root", lambda: ".Trip" in page.tile_names("items"))

# ---- An album is named in the path as everywhere else: without its leading dot ----
page.open_tile(".Trip")
page.wait_for("the album", lambda: "it's #1?%" in page.tile_names())
page.check(page.crumbs() == "Albums/Trip", "the path shows %r" % page.crumbs())

# ---- A refusal stays until the next action succeeds; a name of blanks is refused ----
new_folder("a/b")
page.wait_for("the refusal of a/b", lambda: "cannot contain" in page.message())
page.check(page.message() == "A folder name cannot contain \u201c/\u201d.", "refusing a/b: %r" % page.message())
new_folder("Real")
page.wait_for("the new folder", lambda: "Real" in page.tile_names())
page.check(page.message() == "", "an old message stays after a folder was made: %r" % page.message())
new_folder("  \u00a0 ")
page.wait_for("the refusal of a name of blanks", lambda: page.message() == "Give the new folder a name.")
page.check(not [n for n in page.tile_names() if not n.strip()], "a folder of blanks is listed: %s" % page.tile_names())
# Sent: "a/b" (the device refuses it) and "Real"; not the name of blanks.
page.check(len(page.requests_of("createdir")) == 2, "the folder names sent (a/b and Real, never the blanks): %s" %
           page.requests_of("createdir"))
page.console_clean("the new folders")

# ---- A file no listing would show is refused before a byte is sent, in the device's words ----
upload("notes.txt")
page.wait_for("the refusal of notes.txt", lambda: "notes.txt" in page.message())
refusal = page.message()
page.check(re.match(r"^\u201cnotes\.txt\u201d was not uploaded: only pictures, videos and archives can be uploaded "
                    r"here \(.*\bjpg\b.*\bmp4\b.*\)\.$", refusal) and "zip" in refusal, "the refusal reads %r" % refusal)
page.check(page.requests_of("upload") == [], "notes.txt was sent: %s" % page.requests_of("upload"))
page.check(page.js("return document.querySelectorAll('#uploads li').length") == 0, "a row for a refused file")
# The device answers a client that sends it anyway with the same text.
answer = page.upload_anyway(".Trip", "notes.txt", "notes")
page.check(answer == [415, refusal], "the device answers %s" % answer)
page.console_clean("the refused upload", expected=[r"type=upload.* 415"])

# ---- An empty file is uploaded like any other; the rows of finished uploads go ----
upload("empty.zip", "up.jpg")
page.wait_for("the uploads to end", lambda: page.message() == "Uploaded 2 files.")
page.wait_for("the rows of finished uploads to go", lambda: page.js(
    "return document.querySelectorAll('#uploads li').length") == 0)
page.wait_for("the uploaded picture", lambda: "up" in page.tile_names())
# A refused file among good ones: the good one goes, the message names the other.
upload("notes.txt", "up.jpg")
page.wait_for("the mixed uploads to end", lambda: "notes.txt" in page.message() and "up 2" in page.tile_names())
page.check(page.message() == refusal, "after the mixed uploads: %r" % page.message())
page.console_clean("the uploads")

# ---- A zip: its status ends with the zip ----
page.choose("it's #1?%")
page.find("zip").click()
page.wait_for("the zip to be ready", lambda: "ready" in page.message())
status = page.js("return [document.getElementById('zipbox').hidden, document.getElementById('zipstatus').textContent,"
                 " document.getElementById('zipprogress').value]")
page.check(status[0] and "Loading" not in status[1] and status[2] == 100, "the zip's status after it is ready: %s" % status)
page.wait_for("the zip's download", lambda: [n for n in os.listdir(DOWNLOADS) if n.endswith(".zip")] and
              not [n for n in os.listdir(DOWNLOADS) if n.endswith(".crdownload")])
page.console_clean("the zip")

# ---- The device goes out of reach while it zips: the page says so in its own words ----
driver.execute_cdp_cmd("Network.enable", {})
driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*type=status*"]})
if not page.tile("it's #1?%").find_element(By.CSS_SELECTOR, "input[type=checkbox]").is_selected():
    page.choose("it's #1?%")
page.find("zip").click()
page.wait_for("the zip's status to fail", lambda: page.message() != "" and
              page.js("return document.getElementById('zipbox').hidden"))
page.check(page.message() == "The device cannot be reached. Is it still on the same network?",
           "with the device out of reach the page says %r" % page.message())
driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
# The browser may or may not log the blocked requests; nothing else may show.
unexpected = [e["message"] for e in driver.get_log("browser")
              if e.get("level") == "SEVERE" and "ERR_BLOCKED_BY_CLIENT" not in e["message"]]
page.check(not unexpected, "errors in the browser's console with the device out of reach: %s" % unexpected)

# ---- The local documents in list view: one list with one header ----
page.find("view").click()
page.find("up").click()
page.wait_for("the root", lambda: page.tile_names("docitems"))
page.open_tile(page.tile_names("docitems")[0])
page.wait_for("the local documents", lambda: "empty" in page.tile_names())
heads = page.js("return document.querySelectorAll('#sections thead').length")
page.check(heads == 1, "the local documents show %s headers" % heads)
page.find("view").click()
page.check(page.js("return document.querySelectorAll('#sections ul.grid').length") == 1, "the grid is shown twice")
page.console_clean("the local documents")

# ---- The Documents entry holds nothing of its own: deleting it deletes none of its archives ----
page.find("up").click()
page.wait_for("the root", lambda: ".Trip" in page.tile_names("items"))
entry = page.tile_names("docitems")[0]
not_deleted = "\u201c%s\u201d itself is not deleted: archives are deleted from the %s list." % (entry, entry)
page.choose(entry)
page.find("delete").click()
page.wait_for("what the page says", lambda: page.message() != "")
page.check(page.message() == not_deleted, "deleting the entry alone says %r" % page.message())
page.check(not page.js("return document.getElementById('ask').open"), "a dialog asks to delete the entry")
page.check(page.requests_of("delete") == [], "the entry's delete was sent: %s" % page.requests_of("delete"))
# Beside an album: the album goes after the question, which says what stays.
new_folder("Gone")
page.wait_for("the album to delete", lambda: ".Gone" in page.tile_names("items"))
page.choose(".Gone")
page.choose(entry)
page.find("delete").click()
page.wait_for("the delete dialog", lambda: page.js("return document.getElementById('ask').open"))
asked = page.js("return document.getElementById('askText').textContent")
page.check(asked.split("\n")[1:] == ["Gone", not_deleted], "the delete dialog reads %r" % asked)
page.answer_dialog()
page.wait_for("the album to go", lambda: ".Gone" not in page.tile_names("items"))
page.check(page.message() == "Deleted. " + not_deleted, "the delete says %r" % page.message())
page.check(page.tile_names("docitems") == [entry], "the entry is listed as %s" % page.tile_names("docitems"))
page.console_clean("the Documents entry")

# ---- The page's dialog: Enter in its field answers OK, Escape cancels ----
def answer_by_key(text, key):
    page.wait_for("the dialog", lambda: page.js("return document.getElementById('ask').open"))
    page.find("askInput").send_keys(text + key)
    page.wait_for("the dialog to close", lambda: not page.js("return document.getElementById('ask').open"))


def sent():
    """What the page has asked of the device since the recorder went in."""
    return page.js("return window.__sent")


page.js("""window.__sent = []; const fetched = window.fetch;
           window.fetch = (url, init) => { window.__sent.push(String(url)); return fetched(url, init); };""")
page.find("up").click()
page.wait_for("the root", lambda: ".Trip" in page.tile_names("items"))
page.open_tile(".Trip")
page.wait_for("the album", lambda: "it's #1?%" in page.tile_names())
page.find("newfolder").click()
answer_by_key("Escaped", Keys.ESCAPE)
page.find("newfolder").click()
answer_by_key("By Enter", Keys.ENTER)
page.wait_for("the folder named with Enter", lambda: "By Enter" in page.tile_names())
made = [u for u in sent() if "type=createdir" in u]
page.check(len(made) == 1 and "Escaped" not in page.tile_names(), "Escape made a folder: %s" % made)
# The password a zip asks for: Escape gives up the zip, Enter sends the password.
page.find("up").click()
page.wait_for("the root", lambda: ".Secret" in page.tile_names("items"))
page.choose(".Secret")
page.find("zip").click()
answer_by_key("album-pw", Keys.ESCAPE)
page.find("zip").click()
answer_by_key("album-pw", Keys.ENTER)
page.wait_for("the locked album's zip to be ready", lambda: "ready" in page.message())
zips = [u for u in sent() if "type=zip" in u]
page.check(len(zips) == 3 and ["password=" in u for u in zips] == [False, False, True],
           "the zips asked: %s" % zips)
page.wait_for("its download", lambda: [n for n in os.listdir(DOWNLOADS) if n.startswith("Secret")] and
              not [n for n in os.listdir(DOWNLOADS) if n.endswith(".crdownload")])
page.console_clean("the dialog's keys")
# A new visit: the device knows nothing this page has opened.
page.js("sessionStorage.removeItem('guid')")
driver.get(URL)
page.login("share-pw")
page.wait_for("the root", lambda: ".Secret" in page.tile_names("items"))

# ---- Too many wrong passwords: the page says how long to wait ----
# The device lets five wrong passwords pass, then asks to wait; a wrong one sent after a wait
# ended makes the next wait longer, so a few more always reach one.
page.find("up").click()
page.wait_for("the root", lambda: ".Secret" in page.tile_names("items"))
page.open_tile(".Secret")
for attempt in range(12):
    page.login("wrong")
    page.wait_for("the answer to a wrong password", lambda: page.message() != "")
    if "Wait" in page.message():
        break
    page.check(page.message() == "That password is not right.", "a wrong password: %r" % page.message())
    driver.execute_script("document.getElementById('message').textContent = ''")
said = page.message()
page.check(re.match(r"^Too many wrong passwords\. Wait \d+ (seconds|minutes) and try again\.$", said), "the page says %r" % said)
page.console_clean("the wrong passwords", expected=[r"type=list.* 429"])
page.done()
