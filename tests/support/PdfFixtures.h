// PdfFixtures.h — PDF files written by the tests themselves: pages of chosen sizes and turns, each
// with one line of text near its top-left corner; a document of very many pages in object streams;
// a document poppler takes long to read, also as a file too large to be opened; a locked copy
// through qpdf.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct PdfPage {
    double width = 612;
    double height = 792;
    int rotate = 0;    // the page's /Rotate
    std::string text;  // drawn in 24-point Helvetica near the top left ("" for "Page N")
};

// The cross-reference table of objects at `offsets`, found at `at`, and the trailer after it.
inline std::string pdfCrossReferences(const std::vector<size_t>& offsets, uint64_t at) {
    std::string out = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    return out + "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(at) + "\n%%EOF\n";
}

// The header and the objects of a PDF 1.4 file (object i + 1 is objects[i]); `offsets` learns where
// each begins.
inline std::string pdfHeadAndObjects(const std::vector<std::string>& objects, std::vector<size_t>& offsets) {
    std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    return out;
}

// A PDF 1.4 file of `objects` (object i + 1 is objects[i]; object 1 is the catalog) with its
// cross-reference table at exact offsets.
inline std::string pdfOfObjects(const std::vector<std::string>& objects) {
    std::vector<size_t> offsets;
    std::string out = pdfHeadAndObjects(objects, offsets);
    return out + pdfCrossReferences(offsets, out.size());
}

// Writes a valid PDF 1.4 file (cross-reference table with exact offsets) of `pages`; `paint` (drawing
// operators: "1 0 0 rg 0 0 10 10 re f") is painted on each page before its text.
inline bool writePdf(const std::string& path, const std::vector<PdfPage>& pages, const std::string& paint = "") {
    std::vector<std::string> objects;  // object i + 1
    const size_t n = pages.size();
    // 1 catalog, 2 page tree, 3 font, then for page k: 4 + 2k page, 5 + 2k contents.
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::ostringstream kids;
    for (size_t k = 0; k < n; ++k) kids << (4 + 2 * k) << " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids.str() + "] /Count " + std::to_string(n) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (size_t k = 0; k < n; ++k) {
        const PdfPage& p = pages[k];
        std::ostringstream page;
        page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << p.width << " " << p.height << "]";
        if (p.rotate) page << " /Rotate " << p.rotate;
        page << " /Resources << /Font << /F1 3 0 R >> >> /Contents " << (5 + 2 * k) << " 0 R >>";
        objects.push_back(page.str());
        const std::string text = p.text.empty() ? "Page " + std::to_string(k + 1) : p.text;
        std::ostringstream content;
        if (!paint.empty()) content << paint << " 0 g ";
        content << "BT /F1 24 Tf 20 " << (p.height - 40) << " Td (" << text << ") Tj ET";
        const std::string body = content.str();
        objects.push_back("<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream");
    }
    const std::string out = pdfOfObjects(objects);
    std::ofstream f(path, std::ios::binary);
    f << out;
    return bool(f);
}

// `count` Letter pages with "Page N" on each.
inline bool writePdfPages(const std::string& path, size_t count) { return writePdf(path, std::vector<PdfPage>(count)); }

// A PDF 1.5 file of `count` pages of one line each, as large documents are written: every page
// object in compressed object streams (a thousand a stream), found through a compressed
// cross-reference stream, one page tree of all of them; the pages share their contents and take
// their box and font from the tree.
inline bool writePdfOfManyPages(const std::string& path, size_t count) {
    constexpr size_t kPerStream = 1000;
    // 1 catalog, 2 the page tree (in an object stream of its own), 3 font, 4 contents, the pages
    // from 5, then the object streams, then the cross-reference stream.
    const size_t firstPage = 5, firstStream = firstPage + count, streams = 1 + (count + kPerStream - 1) / kPerStream;
    const size_t xrefObject = firstStream + streams, size = xrefObject + 1;
    auto deflated = [](const std::string& in) {
        uLongf length = compressBound(uLong(in.size()));
        std::string out(length, '\0');
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(in.data()),
                      uLong(in.size()), Z_BEST_SPEED) != Z_OK)
            return std::string();
        out.resize(length);
        return out;
    };
    std::string out = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    std::vector<uint64_t> offsets(size, 0);
    std::vector<std::pair<size_t, size_t>> inStream(size, {0, 0});  // object: (stream object, index)
    auto object = [&](size_t number, const std::string& body) {
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto stream = [&](size_t number, const std::string& dictionary, const std::string& data) {
        const std::string packed = deflated(data);
        object(number, "<< " + dictionary + " /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
                           " >>\nstream\n" + packed + "\nendstream");
    };
    auto objectStream = [&](size_t number, const std::vector<std::pair<size_t, std::string>>& objects) {
        std::string head, bodies;
        for (size_t i = 0; i < objects.size(); ++i) {
            head += std::to_string(objects[i].first) + " " + std::to_string(bodies.size()) + " ";
            bodies += objects[i].second + "\n";
            inStream[objects[i].first] = {number, i};
        }
        head += "\n";
        stream(number, "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(head.size()),
               head + bodies);
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string line = "BT /F1 24 Tf 20 752 Td (One line) Tj ET";
    object(4, "<< /Length " + std::to_string(line.size()) + " >>\nstream\n" + line + "\nendstream");
    std::string kids;
    kids.reserve(count * 12);
    for (size_t i = 0; i < count; ++i) kids += std::to_string(firstPage + i) + " 0 R ";
    objectStream(firstStream,
                 {{2, "<< /Type /Pages /Count " + std::to_string(count) +
                          " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Kids [" + kids + "] >>"}});
    for (size_t s = 1; s < streams; ++s) {
        std::vector<std::pair<size_t, std::string>> pages;
        for (size_t i = (s - 1) * kPerStream; i < std::min(count, s * kPerStream); ++i)
            pages.emplace_back(firstPage + i, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
        objectStream(firstStream + s, pages);
    }
    // Each entry: type (0 free, 1 at an offset, 2 in an object stream), then 4 and 2 bytes.
    offsets[xrefObject] = out.size();
    std::string rows;
    rows.reserve(size * 7);
    auto row = [&rows](uint8_t type, uint64_t field, uint16_t second) {
        rows += char(type);
        for (int shift = 24; shift >= 0; shift -= 8) rows += char((field >> shift) & 0xff);
        rows += char(second >> 8), rows += char(second & 0xff);
    };
    for (size_t n = 0; n < size; ++n) {
        if (n == 0) row(0, 0, 0xffff);
        else if (inStream[n].first) row(2, inStream[n].first, uint16_t(inStream[n].second));
        else row(1, offsets[n], 0);
    }
    const std::string packed = deflated(rows);
    out += std::to_string(xrefObject) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
           " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n" +
           packed + "\nendstream\nendobj\nstartxref\n" + std::to_string(offsets[xrefObject]) + "\n%%EOF\n";
    std::ofstream f(path, std::ios::binary);
    f << out;
    return bool(f);
}

// A one-page PDF whose catalog holds an array nested `depth` deep: past its own limit of nesting,
// poppler complains about each level (twice), and reading the catalog of a few million levels takes
// it seconds of processor time, in which it looks at nothing of ours.
inline bool writePdfWithDeepArray(const std::string& path, size_t depth) {
    std::string deep(2 * depth, '[');
    std::fill(deep.begin() + std::ptrdiff_t(depth), deep.end(), ']');
    const std::string out = pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R /Deep " + deep + " >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
    std::ofstream f(path, std::ios::binary);
    f << out;
    return bool(f);
}

// The PDF writePdfWithDeepArray writes, its file `bytes` long: the objects first, then a hole (a
// sparse file: it takes no room on the disk, and reads as zeros) up to the cross-reference table at
// the very end, where poppler looks first. A file past the size the program opens, which poppler
// would read for seconds when it did open it.
inline bool writeLongPdfWithDeepArray(const std::string& path, size_t depth, uint64_t bytes) {
    std::string deep(2 * depth, '[');
    std::fill(deep.begin() + std::ptrdiff_t(depth), deep.end(), ']');
    std::vector<size_t> offsets;
    const std::string head = pdfHeadAndObjects(
        {"<< /Type /Catalog /Pages 2 0 R /Deep " + deep + " >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
        offsets);
    // The table's own offset is in its text: its length with an offset as long as the one it gets.
    const size_t tail = pdfCrossReferences(offsets, bytes).size();
    if (bytes < head.size() + tail) return false;
    const std::string table = pdfCrossReferences(offsets, bytes - tail);
    if (table.size() != tail) return false;  // the offset's digits would not say where the table is
    std::ofstream f(path, std::ios::binary);
    f << head;
    f.seekp(std::streamoff(bytes - table.size()));
    f << table;
    return bool(f);
}

inline bool haveQpdf() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

// A copy of `from` enciphered (AES-256) with user password `user`; false without qpdf.
inline bool encryptPdf(const std::string& from, const std::string& to, const std::string& user) {
    if (!haveQpdf()) return false;
    const std::string cmd = "qpdf --encrypt '" + user + "' owner-secret 256 -- '" + from + "' '" + to + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace fixtures
