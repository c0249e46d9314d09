#!/usr/bin/python3
"""Clicks every kind of entry the Wi-Fi sharing page lists, at a desktop's or a phone's width, and
checks what opens or downloads: an album, a folder in it, a picture and a video (each in a tab
of its own), the local documents and an archive in them (downloaded), a library album and a
library item (in a tab of its own), the download links of a picture and a library item, and a
locked album. Any error in the browser's console fails it.

usage: share_page_entries.py URL EXPECTED DOWNLOADS SCREENSHOT desktop|phone

EXPECTED holds copies of the files whose downloads are compared byte for byte (box.zip, sea.jpg,
sun.jpg). The sharing password is "share-pw", the album ".Secret" is locked with "album-pw".
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from share_browser import By, Page  # noqa: E402

URL, EXPECTED, DOWNLOADS, SCREENSHOT, WIDTH = sys.argv[1:6]
page = Page(DOWNLOADS, SCREENSHOT, phone=WIDTH == "phone")
driver = page.driver


def expected(name):
    with open(os.path.join(EXPECTED, name), "rb") as f:
        return f.read()


def image_seen():
    return page.js("const i = document.images[0];"
                   "return [document.contentType, i ? i.complete && i.naturalWidth : 0]")


def fits_the_screen(step):
    width = page.js("return [document.documentElement.scrollWidth, window.innerWidth]")
    page.check(width[0] <= width[1], "at %s the page is %s px wide in a window of %s" % (step, width[0], width[1]))


def download_link(name):
    return page.tile(name).find_element(By.CSS_SELECTOR, "a.dl")


# ---- The root, behind the sharing password ----
driver.get(URL)
page.login("share-pw")
page.wait_for("the root", lambda: "Holiday" in page.tile_names("sysitems"))
page.wait_for("the album covers", lambda: page.js(
    "return [...document.querySelectorAll('#sections img.thumb')].every(i => i.complete && i.naturalWidth > 0)"))
fits_the_screen("the root")
page.console_clean("the root")

# ---- An album, and a picture and a video in it, each in a tab of its own ----
page.open_tile(".Trip")
page.wait_for("the album", lambda: {"clip", "Day 1", "it's #1?%"} <= set(page.tile_names()))
page.check(page.crumbs() == "Albums/Trip", "the path of the album: %r" % page.crumbs())
seen = page.in_new_tab("a picture", lambda: page.open_tile("it's #1?%"), image_seen)
page.check(seen == ["image/jpeg", 320], "the picture's tab shows %s" % seen)


def video_seen():
    # What a player asks first: a range of the file.
    return page.js("""
        const v = document.querySelector('video');
        return fetch(location.href, {headers: {Range: 'bytes=0-99'}})
            .then(r => r.arrayBuffer().then(b => [document.contentType, !!v, r.status, b.byteLength]));""")


seen = page.in_new_tab("a video", lambda: page.open_tile("clip"), video_seen)
page.check(seen == ["video/mp4", True, 206, 100], "the video's tab: %s" % seen)
page.console_clean("the album")

# ---- A folder in the album, with its cover, and a picture downloaded from it ----
page.wait_for("the folder's cover", lambda: page.js(
    "const i = document.querySelector('#sections [data-name=\"Day 1\"] img');"
    "return i && i.complete && i.naturalWidth > 0 && i.src.includes('LocalThumbnail')"))
page.open_tile("Day 1")
page.wait_for("the folder", lambda: page.tile_names() == ["sea"])
page.check(page.crumbs() == "Albums/Trip/Day 1", "the path of the folder: %r" % page.crumbs())
download_link("sea").click()
got = page.wait_for("the picture's download", lambda: Page.downloaded(DOWNLOADS, "sea.jpg"))
page.check(got == expected("sea.jpg"), "the downloaded picture differs")
fits_the_screen("the folder")
page.console_clean("the folder")

# ---- The local documents, and an archive in them: downloaded, no tab ----
page.find("up").click()
page.wait_for("the album again", lambda: "clip" in page.tile_names())
page.find("up").click()
page.wait_for("the root again", lambda: page.tile_names("docitems"))
documents = page.tile_names("docitems")[0]
page.open_tile(documents)
page.wait_for("the local documents", lambda: page.tile_names() == ["box"])
page.check(page.crumbs() == "Albums/" + documents, "the path of the local documents: %r" % page.crumbs())
tabs = len(driver.window_handles)
page.open_tile("box")
got = page.wait_for("the archive's download", lambda: Page.downloaded(DOWNLOADS, "box.zip"))
page.check(got == expected("box.zip"), "the downloaded archive differs")
page.check(len(driver.window_handles) == tabs, "an archive opened a tab")
page.console_clean("the local documents")

# ---- A library album and an item of it, shown in a tab and downloaded ----
page.find("up").click()
page.wait_for("the root again", lambda: "Holiday" in page.tile_names("sysitems"))
page.open_tile("Holiday")
page.wait_for("the library album", lambda: page.tile_names() == ["sun"])
page.check(page.crumbs() == "Albums/Photo library/Holiday", "the path of the library album: %r" % page.crumbs())
seen = page.in_new_tab("a library item", lambda: page.open_tile("sun"), image_seen)
page.check(seen == ["image/jpeg", 300], "the library item's tab shows %s" % seen)
download_link("sun").click()
got = page.wait_for("the library item's download", lambda: Page.downloaded(DOWNLOADS, "sun.jpg"))
page.check(got == expected("sun.jpg"), "the downloaded library item differs")
page.console_clean("the library album")

# ---- A locked album asks for its own password ----
page.find("up").click()
page.wait_for("the root again", lambda: ".Secret" in page.tile_names("items"))
page.open_tile(".Secret")
page.login("album-pw")
page.wait_for("the locked album's picture", lambda: page.tile_names() == ["hidden"])
page.check(page.crumbs() == "Albums/Secret", "the path of the locked album: %r" % page.crumbs())
fits_the_screen("the locked album")
page.done()
