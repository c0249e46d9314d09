// PdfFixtures.h — small PDF files written by the tests themselves: pages of chosen sizes and
// turns, each with one line of text near its top-left corner; a locked copy through qpdf.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

struct PdfPage {
    double width = 612;
    double height = 792;
    int rotate = 0;    // the page's /Rotate
    std::string text;  // drawn in 24-point Helvetica near the top left ("" for "Page N")
};

// A PDF 1.4 file of `objects` (object i + 1 is objects[i]; object 1 is the catalog) with its
// cross-reference table at exact offsets.
inline std::string pdfOfObjects(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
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

inline bool haveQpdf() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

// A copy of `from` enciphered (AES-256) with user password `user`; false without qpdf.
inline bool encryptPdf(const std::string& from, const std::string& to, const std::string& user) {
    if (!haveQpdf()) return false;
    const std::string cmd = "qpdf --encrypt '" + user + "' owner-secret 256 -- '" + from + "' '" + to + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace fixtures
