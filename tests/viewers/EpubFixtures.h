// EpubFixtures.h — EPUB books zipped by the tests: a container, a package in a subfolder with
// metadata, manifest, spine and guide, chapters in nested folders, and room for hostile entries.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ZipFixtures.h"

namespace epub_fixtures {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline std::string container(const std::string& fullPath) {
    return R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">)"
           R"(<rootfiles><rootfile full-path=")" +
           fullPath +
           R"(" media-type="application/oebps-package+xml"/>)"
           R"(</rootfiles></container>)";
}

// A package with the title, three spine entries (the second missing from the manifest), a
// chapter in a nested folder and a guide.
inline std::string package(const std::string& title, const std::string& extraItems = {}) {
    return R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0">)"
           R"(<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>)" +
           title +
           R"(</dc:title><dc:creator>Ann Author</dc:creator><dc:language>en</dc:language>)"
           R"(<opf:subject>ignored prefix</opf:subject></metadata>)"
           R"(<manifest><item id="c1" href="text/one.xhtml" media-type="application/xhtml+xml"/>)"
           R"(<item id="c3" href="text/deep/three.xhtml" media-type="application/xhtml+xml"/>)"
           R"(<item href="nohref-id.xhtml"/><item id="css" href="style.css"/>)" +
           extraItems +
           R"(</manifest><spine toc="ncx"><itemref idref="c1"/><itemref idref="missing"/><itemref/>)"
           R"(<itemref idref="c3"/></spine><guide><reference type="toc" title="Contents" href="text/one.xhtml#top"/>)"
           R"(<reference href="x.xhtml"/></guide></package>)";
}

inline Entries book(const std::string& title = "A Tale") {
    return {{"mimetype", "application/epub+zip"},
            {"META-INF/container.xml", container("OEBPS/content.opf")},
            {"OEBPS/content.opf", package(title)},
            {"OEBPS/text/one.xhtml", "<html><body><h1>One</h1><a href=\"deep/three.xhtml\">next</a></body></html>"},
            {"OEBPS/text/deep/three.xhtml", "<html><body><h1>Three</h1><img src=\"../../img/p.png\"/></body></html>"},
            {"OEBPS/style.css", "h1 { color: red }"}};
}

inline bool write(const std::string& path, const Entries& entries) { return fixtures::writeStoredZip(path, entries); }

}  // namespace epub_fixtures
