/*
 * Answers from fixed tables whether an extension opens as text, which highlighter it gets and
 * which types a new text file can have. Each table is a function-local static, built on the first
 * call and handed out by const reference, so the references stay valid and concurrent first calls
 * are safe by the language's rules. The support check combines two of the tables, because neither
 * contains the other: "vbs" has only a highlighter row, "txt" only a plain-text entry.
 */
#include "Common/Utils/resources/CodeFactory.h"

const std::set<std::string>& CodeFactory::allSupportTextExtensions() {
    // Copied once from the builder below; later calls return this same object, so callers may keep
    // the reference.
    static const std::set<std::string> table = textExtension();
    return table;
}

// Builds a fresh set on each call, which the caller may change without touching the shared one.
// The closing empty entry is what lets a name without extension count as text; removing it would
// also change USupportFile::isSystemEdit.
std::set<std::string> CodeFactory::textExtension() {
    return {"txt",         "html",  "htm",        "shtml", "shtm",
            "htc",         "mht",   "xhtml",      "css",   "scss",
            "asp",         "aspx",  "ascx",       "cs",    "vb",
            "xml",         "xib",   "js",         "json",  "php",
            "c",           "cc",    "cxx",        "h",     "hx",
            "m",           "mm",    "markdown",   "md",    "cpp",
            "erl",         "erb",   "strings",    "plist", "scriptterminology",
            "scriptsuite", "sdef",  "properties", "rtf",   "sql",
            "config",      "py",    "java",       "jsp",   "project",
            "classpath",   "build", "csproj",     "sln",   "resx",
            "xslt",        "xsl",   "lrc",        "pch",   "tiff",
            "sh",          "in",    "m4",         "am",    "log",
            "lua",         "ini",   "asm",        "rb",    "rhtml",
            "pl",          "asax",  "asmx",       "ashx",  "pm",
            "hpp",         "hxx",   "s",          "v",     "inc",
            "url",         "yaml",  "yml",        "cfg",   ""};
}

// Several extensions may share a row's values: "c", "h" and "cpp" all lead to CppFormatParser
// under the key "cpp", so they share one cached definition. The class alone does not decide the
// key: "html" and "rhtml" use the same class but are cached apart, as are "xml" and "xib". When
// adding a row, reuse a key only if the syntax definition is really the same.
const std::map<std::string, CodeFormatEntry>& CodeFactory::supportFormats() {
    // "aspcore", "phpcore" and "jspcore" name the server-side language inside a page; the nested
    // scanning asks for them. "ascs" is spelled as the system has always spelled it.
    static const std::map<std::string, CodeFormatEntry> table = {
        {"js", {"JSFormatParser", "js"}},
        {"json", {"JsonFormatParser", "json"}},
        {"html", {"HtmlFormatParser", "html"}},
        {"htm", {"HtmlFormatParser", "html"}},
        {"rhtml", {"HtmlFormatParser", "rhtml"}},
        {"htc", {"HtcFormatParser", "htc"}},
        {"shtml", {"ShtmlFormatParser", "shtml"}},
        {"shtm", {"ShtmlFormatParser", "shtml"}},
        {"stm", {"ShtmlFormatParser", "stm"}},
        {"css", {"CssFormatParser", "css"}},
        {"scss", {"CssFormatParser", "css"}},
        {"cs", {"CsFormatParser", "cs"}},
        {"aspx", {"AspxHtmlFormatParser", "aspx"}},
        {"ascs", {"AspxHtmlFormatParser", "aspx"}},
        {"master", {"AspxHtmlFormatParser", "aspx"}},
        {"asp", {"AspHtmlFormatParser", "asp"}},
        {"aspcore", {"AspFormatParser", "aspcore"}},
        {"php", {"PhpHtmlFormatParser", "php"}},
        {"phpcore", {"PhpFormatParser", "phpcore"}},
        {"java", {"JavaFormatParser", "java"}},
        {"jsp", {"JspHtmlFormatParser", "jsp"}},
        {"jspcore", {"JspFormatParser", "jspcore"}},
        {"cpp", {"CppFormatParser", "cpp"}},
        {"hpp", {"CppFormatParser", "cpp"}},
        {"c", {"CppFormatParser", "cpp"}},
        {"cc", {"CppFormatParser", "cpp"}},
        {"cxx", {"CppFormatParser", "cpp"}},
        {"hxx", {"CppFormatParser", "cpp"}},
        {"h", {"CppFormatParser", "cpp"}},
        {"mm", {"ObjcFormatParser", "mm"}},
        {"m", {"ObjcFormatParser", "mm"}},
        {"asm", {"AsmFormatParser", "asm"}},
        {"s", {"AsmFormatParser", "asm"}},
        {"sql", {"SqlFormatParser", "sql"}},
        {"vb", {"VbNetFormatParser", "vb"}},
        {"vbs", {"VbsFormatParser", "vbs"}},
        {"bas", {"VbsFormatParser", "vbs"}},
        {"vbp", {"VbsFormatParser", "vbs"}},
        {"frm", {"VbsFormatParser", "vbs"}},
        {"vsh", {"VbsFormatParser", "vbs"}},
        {"ashx", {"AshxFormatParser", "ashx"}},
        {"asax", {"AsaxFormatParser", "asax"}},
        {"pl", {"PerlFormatParser", "pl"}},
        {"pm", {"PerlFormatParser", "pl"}},
        {"py", {"PythonFormatParser", "py"}},
        {"rb", {"RubyFormatParser", "rb"}},
        {"erl", {"ErlangFormatParser", "erl"}},
        {"xsl", {"XslFormatParser", "xsl"}},
        {"xslt", {"XslFormatParser", "xsl"}},
        {"xml", {"XmlFormatParser", "xml"}},
        {"xib", {"XmlFormatParser", "xib"}},
    };
    return table;
}

// A vector rather than a set, because the order is the one shown to the user. Each entry except
// "txt" also has a row in supportFormats, so a newly made file can be highlighted; keep that in
// mind when adding one.
const std::vector<std::string>& CodeFactory::createTextFileFormat() {
    static const std::vector<std::string> types = {"txt", "html", "shtml", "css", "xml", "php", "js",  "json", "aspx",
                                                   "asp", "cs",   "java",  "jsp", "c",   "cpp", "h",   "sql",  "m",
                                                   "mm",  "asm",  "pl",    "py",  "rb",  "xsl", "vbs", "vb"};
    return types;
}

// Either table is enough. "master" passes through the highlighter rows, "log" through the
// plain-text set, and the empty extension through that set's empty entry. The match is exact, so
// "TXT" fails unless the caller lowers it first.
bool CodeFactory::isSupportTextFormat(const std::string& extension, const std::string& /*filePath*/) {
    return supportFormats().count(extension) != 0 || allSupportTextExtensions().count(extension) != 0;
}
