// The suggestions and tag completion of HtmlFormatParser, and its attribute-value table.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>

#include "Common/Utils/items/AccessGate.h"
#include "editor/markup/HtmlFormatParser.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Utf.h"

namespace fs = std::filesystem;

namespace {

using Values = std::vector<std::u16string>;

// Element and attribute names are written in lower case because searchText lowers both before it
// looks them up. Values are offered in the order and spelling given here. The shared lists are
// copied into several elements, so a change to one reaches each element that uses it.
AttributeValueTable makeAttributeValueTable() {
    const Values targets = {u"_blank", u"_parent", u"_self", u"_top"};
    const Values media = {u"screen", u"tty", u"tv", u"projection", u"handheld", u"print", u"braille", u"aural", u"all"};
    const Values links = {u"alternate", u"appendix", u"bookmark",   u"chapter",    u"contents",      u"copyright",
                          u"glossary",  u"help",     u"home",       u"index",      u"next",          u"prev",
                          u"section",   u"start",    u"stylesheet", u"subsection", u"shortcut icon", u"icon"};
    const Values lrtbm = {u"left", u"right", u"top", u"bottom", u"middle"};
    const Values lrcj = {u"left", u"right", u"center", u"justify"};
    const Values lrcjc = {u"left", u"right", u"center", u"justify", u"char"};
    const Values tmbb = {u"top", u"middle", u"bottom", u"baseline"};
    // The same values as the list above in another order, which shows in the suggestions for "col"
    // and "colgroup".
    const Values tmbb2 = {u"top", u"middle", u"baseline", u"bottom"};
    const Values scrolling = {u"yes", u"no", u"auto"};
    const Values shapes = {u"default", u"rect", u"circle", u"poly"};
    const Values frames = {u"void", u"above", u"below", u"hsides", u"lhs", u"rhs", u"vsides", u"box", u"border"};
    const Values scope = {u"col", u"colgroup", u"row", u"rowgroup"};
    const Values dir = {u"ltr", u"rtl"};
    AttributeValueTable t;
    t[u"form"] = {{u"method", {u"get", u"post"}},
                  {u"enctype", {u"application/x-www-form-urlencoded", u"multipart/form-data", u"text/plain"}},
                  {u"target", targets}};
    t[u"input"] = {
        {u"type",
         {u"button", u"checkbox", u"file", u"hidden", u"image", u"password", u"radio", u"reset", u"submit", u"text"}},
        {u"readonly", {u"readonly"}},
        {u"disabled", {u"disabled"}},
        {u"checked", {u"checked"}},
        {u"align", lrtbm}};
    t[u"script"] = {{u"type",
                     {u"text/javascript", u"application/javascript", u"text/vbscriptt", u"text/ecmascript",
                      u"application/ecmascript"}},
                    {u"language", {u"Javascript", u"VBScript"}}};
    t[u"link"] = {{u"rel", links},
                  {u"rev", links},
                  {u"type", {u"text/css", u"image/x-icon"}},
                  {u"media", media},
                  {u"target", targets}};
    t[u"style"] = {{u"media", media}, {u"type", {u"text/css"}}};
    t[u"meta"] = {
        {u"name", {u"keywords", u"description", u"Author", u"Copyright", u"Robots", u"generator", u"revised"}},
        {u"http-equiv",
         {u"Expires", u"Pragma", u"Refresh", u"Set-Cookie", u"Window-target", u"Content-Type", u"Content-Language",
          u"Cache-Control", u"imagetoolbar", u"Widow-target"}},
        {u"charset", {u"UTF-8", u"ISO-8859-1", u"GB2312", u"Big5"}}};
    t[u"iframe"] = {{u"align", lrtbm}, {u"scrolling", scrolling}};
    t[u"frame"] = {{u"scrolling", scrolling}};
    t[u"table"] = {{u"align", {u"left", u"right", u"center"}},
                   {u"rules", {u"none", u"cols", u"rows", u"groups", u"all"}},
                   {u"frame", frames}};
    t[u"tbody"] = {{u"align", lrcj}, {u"valign", tmbb}};
    t[u"thead"] = {{u"align", lrcj}, {u"valign", tmbb}};
    t[u"tfoot"] = {{u"align", lrcjc}, {u"valign", tmbb}};
    t[u"tr"] = {{u"align", lrcjc}, {u"valign", tmbb}};
    t[u"td"] = {{u"align", lrcjc}, {u"nowrap", {u"nowrap"}}, {u"valign", tmbb}, {u"scope", scope}};
    t[u"th"] = {{u"align", lrcjc}, {u"nowrap", {u"nowrap"}}, {u"valign", tmbb}, {u"scope", scope}};
    t[u"a"] = {{u"shape", shapes}, {u"target", targets}};
    t[u"applet"] = {
        {u"align",
         {u"left", u"right", u"top", u"bottom", u"middle", u"baseline", u"texttop", u"absmiddle", u"absbottom"}}};
    t[u"area"] = {{u"shape", shapes}, {u"target", targets}, {u"nohref", {u"nohref"}}};
    t[u"base"] = {{u"target", targets}};
    t[u"bdo"] = {{u"dir", dir}};
    t[u"title"] = {{u"dir", dir}};
    t[u"button"] = {{u"type", {u"submit", u"reset", u"button"}}, {u"disabled", {u"disabled"}}};
    t[u"caption"] = {{u"align", {u"left", u"right", u"top", u"bottom"}}};
    t[u"col"] = {{u"align", lrcjc}, {u"valign", tmbb2}};
    t[u"colgroup"] = {{u"align", lrcjc}, {u"valign", tmbb2}};
    for (const char16_t* h : {u"div", u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"}) t[h] = {{u"align", lrcj}};
    t[u"hr"] = {{u"align", {u"left", u"right", u"center"}}};
    t[u"img"] = {{u"align", lrtbm}};
    t[u"legend"] = {{u"align", {u"top", u"left", u"right", u"bottom"}}};
    t[u"li"] = {{u"type", {u"A", u"a", u"I", u"i", u"1", u"disc", u"square", u"circle"}}};
    t[u"ol"] = {{u"type", {u"A", u"a", u"I", u"i", u"1"}}, {u"compact", {u"compact"}}};
    t[u"ul"] = {{u"type", {u"disc", u"square", u"circle"}}, {u"compact", {u"compact"}}};
    t[u"object"] = {{u"align", {u"left", u"right", u"top", u"bottom"}}};
    t[u"option"] = {{u"selected", {u"selected"}}, {u"disabled", {u"disabled"}}};
    t[u"select"] = {{u"multiple", {u"multiple"}}, {u"disabled", {u"disabled"}}};
    t[u"textarea"] = {{u"readonly", {u"readonly"}}, {u"disabled", {u"disabled"}}};
    t[u"param"] = {{u"valuetype", {u"data", u"ref", u"object"}}};
    t[u"q"] = {{u"cite", {u"citation"}}};
    t[u"html"] = {{u"frame", frames}, {u"xmlns", {u"http://www.w3.org/1999/xhtml"}}};
    return t;
}

// The comparison is exact, so callers lower the word first.
bool contains(const std::vector<std::u16string>& list, const std::u16string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// What a link of a page may be completed with: a file of the application's own container that no
// lock keeps from the page. The person opened the locks on the way to the page (and its own) to
// edit it; a name behind any other lock is not offered, for its folder or its file may have a lock
// they never opened, and the link could not open it anyway. The locks know an item by its path
// from the container's home as given, so what a link spelled with ".." or through a link of the
// file system reaches is asked about by where it really lies. Where a folder lies is looked up
// once; of its entries only a link is looked up again.
class LinkReach {
public:
    // The locks on the way to the page are gathered once and serve for every name checked. Without
    // an open container home_ stays empty, which the other methods read as no boundary. If the
    // home cannot be resolved, realHome_ is emptied and placeOf refuses every folder.
    explicit LinkReach(const std::string& page) : opened_(AccessGate::Opened::wayTo(page)) {
        if (!platform::Container::isOpen()) return;
        home_ = platform::Container::home();
        std::error_code ec;
        realHome_ = fs::weakly_canonical(home_, ec);
        if (ec) realHome_.clear();
    }
    // Where `folder` really lies, when that is in the container (anywhere with none open).
    std::optional<fs::path> placeOf(const fs::path& folder) const {
        // Only the spelling is tidied here; the file system is not asked.
        if (home_.empty()) return folder.lexically_normal();
        if (realHome_.empty()) return std::nullopt;
        std::error_code ec;
        // Resolves links and ".." in the part of the path that exists, and accepts a tail that
        // does not.
        const fs::path real = fs::weakly_canonical(folder, ec);
        if (ec) return std::nullopt;
        const fs::path inside = real.lexically_relative(realHome_);
        // Whole path components are compared: from home /a/b the folder /a/c is "../c" and
        // refused, /a/bc is refused as well, and the home itself is "." and passes.
        if (inside.empty() || *inside.begin() == "..") return std::nullopt;
        return real;
    }
    // Where an entry of the folder that really lies at `folder` lies.
    std::optional<fs::path> placeOf(const fs::directory_entry& entry, const fs::path& folder) const {
        std::error_code ec;
        // An entry whose kind cannot be read is resolved in full like a link.
        if (entry.is_symlink(ec) || ec) return placeOf(entry.path());
        // Joining the name to the resolved folder, not to the path it was listed under, gives a
        // real place without another lookup.
        return folder / entry.path().filename();
    }
    bool mayOffer(const std::optional<fs::path>& place) const {
        if (!place) return false;
        // Turns the real place back into the spelling the gate knows: with home /var/x that really
        // lies at /private/var/x, the place /private/var/x/f is asked about as /var/x/f.
        const std::string named = home_.empty()
                                      ? place->string()
                                      : (home_ / place->lexically_relative(realHome_)).lexically_normal().string();
        return AccessGate::mayReach(named, opened_);
    }

private:
    AccessGate::Opened opened_;
    // The container's home as given and as resolved; the first is for asking the gate, the second
    // for comparing real places.
    fs::path home_, realHome_;
};

// Counts and finds the alive positions of a list (a Fenwick tree).
class AliveIndex {
public:
    // Nodes are numbered from 1, hence one slot more than there are positions.
    explicit AliveIndex(size_t n) : tree_(n + 1, 0) {}
    void add(size_t i, int delta) {
        // The expression isolates the lowest set bit of k, which leads to the next node covering
        // the position: position 4 updates nodes 5, 6, 8 and so on.
        for (size_t k = i + 1; k < tree_.size(); k += k & (~k + 1)) tree_[k] += delta;
    }
    // The position of the alive item with rank `rank` (from 0).
    size_t select(int rank) const {
        // Descends from the largest power of two that is a valid node, skipping a block whenever
        // it holds no more alive items than the rank still to pass. With positions 0, 2 and 3
        // alive out of four, rank 1 skips the block of two (one alive), then stops at position 2.
        // The rank must be below the number of alive items.
        size_t pos = 0, step = 1;
        while (step * 2 < tree_.size()) step *= 2;
        for (; step > 0; step /= 2)
            if (pos + step < tree_.size() && tree_[pos + step] <= rank) {
                pos += step;
                rank -= tree_[pos];
            }
        return pos;
    }

private:
    // Node k holds the alive count of the block ending at k, whose length is the lowest set bit of
    // k.
    std::vector<int> tree_;
};

}  // namespace

const AttributeValueTable& HtmlFormatParser::elementWithAttributeValue() const {
    // Built on the first call and then shared by every instance, so the returned reference stays
    // valid.
    static const AttributeValueTable table = makeAttributeValueTable();
    return table;
}

const std::vector<std::u16string>& HtmlFormatParser::greaterCharNoAction() const {
    static const std::vector<std::u16string> words = {u"doctype", u"!doctype"};
    return words;
}

const std::vector<std::u16string>& HtmlFormatParser::greaterCharNoContent() const {
    // These elements hold no content, so a typed ">" is turned into "/>" and no end tag is added.
    static const std::vector<std::u16string> words = {u"br", u"hr", u"img", u"input", u"meta"};
    return words;
}

// Acts on the last input: ">" may add an end tag, "/" may complete one, and a line break may copy
// an indentation. Each of these returns without loading the suggestion list; any other input goes
// on to it.
void HtmlFormatParser::loadSuggestItems(CodeFormatParserDelegate& delegate) {
    delegate.onStartTimer();
    // Set below just before this method has text put in, so that the next call does not treat that
    // text as typed. It holds for one call only.
    if (isIgnoreLastInput_) {
        isIgnoreLastInput_ = false;
        delegate.onLoadSuggestItems();
        return;
    }
    const platform::Range s = delegate.onSelectedRange();
    const int64_t c = static_cast<int64_t>(s.location), h = static_cast<int64_t>(s.end());
    if (lastInputString_ == u">") {
        // h is the end of the selection, so h - 1 is the ">" itself; a "/" before it means the tag
        // already closes itself.
        if (h < 1 || previousCharIgnoreWhiteSpace(h - 1) == u'/') return;
        const auto typed = scanElementNameWithRange({static_cast<uint64_t>(h - 1), 0});
        if (!typed || typed->empty()) return;
        const std::u16string word = CharClassUtil::toLower(*typed);
        if (contains(greaterCharNoAction(), word)) return;
        if (contains(greaterCharNoContent(), word)) {
            isIgnoreLastInput_ = true;
            // Replaces just the typed ">", so "<br>" becomes "<br/>".
            delegate.onReplaceString(u"/>", h - 1, h, 0);
            return;
        }
        // Uses the name as typed, not its lowered form, so that both tags are spelled alike. The
        // offset handed over is minus the length of the added text: "</div>" gives -6.
        const std::u16string closing = u"</" + *typed + u">";
        delegate.onInputString(closing, -static_cast<int64_t>(closing.size()));
        return;
    }
    if (lastInputString_ == u"/") {
        // Only a "/" straight after "<" begins an end tag; the bounds are tested first because
        // both characters are read directly.
        if (c >= 2 && c <= len_ && t_[c - 2] == u'<' && t_[c - 1] == u'/') {
            const auto* near = getRangeDistanceNearItems(s, elementItems_);
            if (!near) return;
            // The nearest element only marks a position in the list; which start tag is still open
            // there is worked out from everything up to it.
            auto open = getElementItemNeedEnd(elementItems_, *near);
            if (!open) return;
            isIgnoreLastInput_ = true;
            // The "</" already stands in the text, so only the name and ">" are added.
            delegate.onInputString(std::u16string(view(open->range())) + u">", 0);
        }
        return;
    }
    if (lastInputString_ == u"\n") {
        if (previousCharIgnoreWhiteSpace(c) != u'>') return;
        const auto* d = getRangeDistanceNearItems(s, elementItems_);
        if (!d) return;
        // The indentation is copied only between two neighbouring tags of the same name, where the
        // first begins its line and the second comes directly after a line break.
        const auto* f = getRangeDistanceNearItemsNext((*d)->range(), elementItems_);
        if (!f) return;
        const int64_t o = static_cast<int64_t>((*d)->fullRange().location);
        const int64_t fStart = static_cast<int64_t>((*f)->fullRange().location);
        if (o > len_ || fStart < 1 || fStart > len_ || t_[fStart - 1] != u'\n') return;
        int64_t i = o - 1;
        while (i >= 0 && (t_[i] == u' ' || t_[i] == u'\t')) --i;
        if (i >= 0 && t_[i] != u'\n') return;  // d does not begin its line
        if (!CharClassUtil::equalsIgnoreCase(view((*d)->range()), view((*f)->range()))) return;
        // For a tag at 5 behind a line break at 0 and four spaces, m is 0, so the break and the
        // spaces are copied and the offset is -5. On the first line there is no break to take,
        // only the indentation, and without any nothing is put in.
        const int64_t m = i >= 0 ? i : 0;
        if (o != m)
            delegate.onInputString(std::u16string(view({static_cast<uint64_t>(m), static_cast<uint64_t>(o - m)})),
                                   m - o);
        return;
    }
    isIgnoreLastInput_ = false;
    delegate.onLoadSuggestItems();
}

// Finds the tag around the selection, scans that tag again on its own and fills the context with
// the element, attribute and value names at that place. The field type tells searchText afterwards
// which kind of word to offer.
bool HtmlFormatParser::isCanLoadSuggestItems(SuggestContext& context, const std::u16string& lastInputString,
                                             platform::Range selRange, int64_t& stxFieldType) {
    if (lastInputString.empty() || !isCurrentAlphaOrNumberOrUnderlineOrMinus(lastInputString.back())) return false;
    if (isCurrentOffsetInComment(selRange) || isCurrentOffsetInOther(selRange)) return false;
    // Without an open "<" around the selection the user is typing plain text, and nothing is
    // suggested.
    const platform::Range open = foundFirstPriority(selRange, u'<', u'>');
    if (open.length == 0) return false;
    if (isCurrentOffsetInComment(open) || isCurrentOffsetInOther(open)) return false;
    // The tag scan works on the same cursor and end index as the main scan, so both are saved here
    // and must be put back whatever the scan finds.
    const int64_t savedIndex = currentIndex_, savedLast = lastIndex_;
    currentIndex_ = static_cast<int64_t>(open.location);
    lastIndex_ = len_;
    auto element = scanHtmlElementWithCondition([this] { return currentIndex_ < lastIndex_; });
    currentIndex_ = savedIndex;
    lastIndex_ = savedLast;
    // A half-typed tag may give no element, or none of its parts may cover the selection; the
    // answer is still true, with the context and field type as the caller passed them.
    if (!element) return true;
    auto node = element->findElementByRange(selRange);
    if (!node) return true;
    context.eleName = std::u16string(view(element->range()));
    context.eleNameRange = element->range();
    context.searchTag = node->type();
    if (node->type() == CodeElement::kStartTag) {
        stxFieldType = CodeKeywordItem::kReservedWords;
        return true;
    }
    // A value hangs below its attribute, so the attribute is its parent.
    const CodeElement* attribute = node->type() == CodeElement::kAttribute ? node.get() : node->parent();
    if (attribute) {
        context.attrName = std::u16string(view(attribute->range()));
        context.attrNameRange = attribute->range();
    }
    if (node->type() == CodeElement::kAttribute) {
        stxFieldType = CodeKeywordItem::kAttributes;
        return true;
    }
    // A value: what lies inside its quotes. A one-character value has nothing to strip.
    platform::Range inner = node->range();
    // A value of length 4 at 10, its quotes included, becomes length 2 at 11.
    if (inner.length >= 2) inner = {inner.location + 1, inner.length - 2};
    context.attrValue = std::u16string(view(inner));
    context.attrValueRange = inner;
    stxFieldType = kAttributeValues;
    return true;
}

// Answers attribute values only; other field types go to the base class. Links are completed with
// file names, the remaining attributes from the value table.
std::vector<std::u16string> HtmlFormatParser::searchText(const std::u16string& word, const std::u16string& tail,
                                                         const SuggestContext& attri, int64_t stxFieldType) {
    if (stxFieldType != kAttributeValues) return CodeFormatParser::searchText(word, tail, attri, stxFieldType);
    std::vector<std::u16string> results;
    if (word.empty() || suggestAttributeAndValue().empty()) return results;
    std::u16string typed = word;
    // Prefers everything from the start of the value to the search position over the bare word: a
    // value starting at 100 with the position at 106 gives six characters such as "img/lo", so the
    // folder part is not lost.
    if (attri.attrValueRange.location < searchTermLocation_ && searchTermLocation_ <= static_cast<uint64_t>(len_))
        typed =
            std::u16string(view({attri.attrValueRange.location, searchTermLocation_ - attri.attrValueRange.location}));
    const std::u16string attribute = CharClassUtil::toLower(attri.attrName);
    if (attribute == u"href" || attribute == u"src") {
        // One kind of separator lets the searches below look for "/" alone.
        std::replace(typed.begin(), typed.end(), u'\\', u'/');
        const size_t slash = typed.rfind(u'/');
        // "img/lo" gives the folder "img" and, further down, the prefix "lo"; a value without a
        // slash searches the page's own folder.
        const std::u16string folderPart = slash == std::u16string::npos ? u"" : typed.substr(0, slash);
        // The last path component: a trailing "/" is passed over.
        std::u16string_view rest(typed);
        while (rest.size() > 1 && rest.back() == u'/') rest.remove_suffix(1);
        const size_t cut = rest.size() > 1 ? rest.rfind(u'/') : std::u16string_view::npos;
        const std::u16string prefix(cut == std::u16string_view::npos ? rest : rest.substr(cut + 1));
        // An absolute folder part replaces folderPath_ in this join, so where the result really
        // lies is judged in searchFiles and not here.
        const std::string folder = (fs::path(folderPath_) / platform::Utf::toUtf8Lenient(folderPart)).string();
        // While there is no file name, the folder stands in for the page when the locks are
        // gathered.
        searchFiles(results, folder, prefix,
                    fileName_.empty() ? folderPath_ : (fs::path(folderPath_) / fileName_).string());
        return results;
    }
    const auto& table = suggestAttributeAndValue();
    auto element = table.find(CharClassUtil::toLower(attri.eleName));
    if (element == table.end()) return results;
    auto values = element->second.find(attribute);
    if (values == element->second.end()) return results;
    for (const auto& v : values->second)
        if (CharClassUtil::hasPrefixIgnoreCase(v, typed)) results.push_back(v);
    return results;
}

void HtmlFormatParser::searchFiles(std::vector<std::u16string>& results, const std::string& folder,
                                   const std::u16string& prefix, const std::string& page) {
    const LinkReach reach(page);
    const auto place = reach.placeOf(folder);
    // A folder that lies outside the container, or cannot be resolved, gives no names at all.
    if (!place) return;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // The forms taking an error code end the loop on failure instead of throwing, and entries read
    // until then are kept. They are collected first because directory order is unspecified.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
        const std::u16string name = platform::Utf::toUtf16Lenient(entry.path().filename().string());
        if (!CharClassUtil::hasPrefixIgnoreCase(name, prefix)) continue;
        const auto entryPlace = reach.placeOf(entry, *place);
        if (entry.is_directory(ec)) {
            // A folder is entered only if it really lies in the container. The gate is then asked
            // about each file in it, by that file's own real place, not about the folder.
            if (!entryPlace) continue;
            std::vector<std::u16string> inside;
            for (fs::directory_iterator it(entry.path(), ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) && reach.mayOffer(reach.placeOf(*it, *entryPlace)))
                    inside.push_back(platform::Utf::toUtf16Lenient(it->path().filename().string()));
            // Sorted within their folder, which itself comes in name order: with the prefix "im",
            // a folder "img" gives "img/a.png" before "img/b.png".
            std::sort(inside.begin(), inside.end());
            for (const auto& file : inside) results.push_back(name + u"/" + file);
        } else if (entry.is_regular_file(ec) && reach.mayOffer(entryPlace)) {
            results.push_back(name);
        }
    }
}

std::shared_ptr<CodeElement> HtmlFormatParser::getElementItemNeedEnd(
    const std::vector<std::shared_ptr<CodeElement>>& items, const std::shared_ptr<CodeElement>& element) {
    const auto found = std::find(items.begin(), items.end(), element);
    // An element that is not in this very list, compared by pointer, has no position to work from.
    if (found == items.end()) return nullptr;
    // For the items div, p with p as the element, a is 1 and both stay open, so rank 1 answers p.
    // For html, b, /b with /b as the element, a is 2 and two items are removed, so rank 0 answers
    // html.
    const auto a = static_cast<int64_t>(found - items.begin());
    const size_t n = items.size();
    // Items are taken in order. An end tag removes itself and the first open item of its name
    // still standing (found through a queue per name); anything else stays open. The open items
    // are counted so that the answer can be picked by rank at the end.
    std::unordered_map<std::u16string, std::vector<size_t>> openByName;  // positions, front at `head`
    // Index of the first entry still standing in each queue; moving it on takes an item off
    // without shifting the rest.
    std::unordered_map<std::u16string, size_t> head;
    AliveIndex alive(n);
    int64_t removed = 0, open = 0;
    size_t k = 0;
    const std::u16string_view all = view({0, static_cast<uint64_t>(len_)});
    while (k < n) {
        const auto& item = items[k];
        // Folding the case lets "<DIV>" and "</div>" meet under one key.
        std::u16string key = CharClassUtil::foldCase(CodeElement::textOf(item->range(), all));
        if (item->type() == CodeElement::kEndTag) {
            auto& queue = openByName[key];
            size_t& front = head[key];
            if (front < queue.size()) {
                alive.add(queue[front++], -1);
                --open;
                // The start tag and its end tag both leave the list; an end tag without a partner
                // leaves alone.
                removed += 2;
            } else {
                removed += 1;
            }
        } else {
            openByName[key].push_back(k);
            alive.add(k, +1);
            ++open;
        }
        ++k;
        // Checked after each item: with more open items than a, the rank worked out below is sure
        // to fall among them, and reading on could cancel items with end tags that come after the
        // element.
        if (open > a) break;  // the working position has passed the element
    }
    // More items were removed than stand before the element, so nothing is left to close: for b,
    // /b with /b as the element, a is 1 and two are removed.
    if (a < removed) return nullptr;
    const int64_t index = a - removed;  // in the list of open items followed by the unread ones
    if (index < open) return items[alive.select(static_cast<int>(index))];
    const size_t unread = k + static_cast<size_t>(index - open);
    return unread < n ? items[unread] : nullptr;
}

// Answers 1 when the selection lies in a quoted string, as judged by the parser of the language in
// use, and begins on the quote character itself; otherwise 0.
int64_t HtmlFormatParser::selectedKeywordsItemFocusDiff(platform::Range selection) {
    auto language = getCodeFormatParserByAccessoryType();
    if (!language->isCurrentOffsetInQuote(selection)) return 0;
    const char16_t c =
        currentCharStatic(static_cast<std::u16string_view>(text()), static_cast<int64_t>(selection.location));
    return (c == u'"' || c == u'\'') ? 1 : 0;
}
