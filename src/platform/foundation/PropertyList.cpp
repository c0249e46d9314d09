/*
 * Converts a tree of values to XML and back by way of a pugixml document. Writing runs from
 * writeToFile() through toXML() to the recursive write(), which appends an element for each value;
 * reading runs from readFromFile() through fromXML() to the recursive read(), which picks the type
 * by element name. A failure at any depth makes the whole read none, so a caller never gets half a
 * tree. Some types change on the way: a null comes back as an empty string, a decimal as an
 * integer or a real, and a date loses its fraction of a second.
 */
#include "platform/foundation/PropertyList.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Base64.h"

namespace platform {

namespace {

std::string isoDate(const Date& d) {
    // Floor, not a plain cast, which would round towards zero: -0.5 must become -1, that is
    // 23:59:59 on the last day of 1969, and not 0.
    const std::time_t t = std::time_t(std::floor(d.timeIntervalSince1970()));
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

std::optional<Date> parseIsoDate(const std::string& text) {
    std::tm tm{};
    if (!::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) return std::nullopt;
    // timegm() takes the fields as UTC, matching gmtime_r() in isoDate(); mktime() would shift the
    // date by the local time zone.
    return Date(double(::timegm(&tm)));
}

void write(pugi::xml_node parent, const Value& v) {
    switch (v.type()) {
        case Value::Type::Null:
            parent.append_child("string");
            break;
        case Value::Type::Bool:
            // A boolean has no text: the element name itself is the value.
            parent.append_child(*v.asBool() ? "true" : "false");
            break;
        case Value::Type::Integer:
            parent.append_child("integer").text().set(static_cast<long long>(*v.asInteger()));
            break;
        case Value::Type::Real: {
            char buffer[40];
            // 17 significant digits are enough for any finite double to read back as the same
            // number, at the price of longer text: 0.1 is written as 0.10000000000000001.
            std::snprintf(buffer, sizeof buffer, "%.17g", *v.asReal());
            parent.append_child("real").text().set(buffer);
            break;
        }
        case Value::Type::String:
            parent.append_child("string").text().set(v.asString()->c_str());
            break;
        case Value::Type::Decimal: {
            // As written: an integer among the integers, anything else among the reals.
            const std::string& text = v.asDecimal()->text;
            // "12" counts as whole, while "1.50" and "1e3" become reals. The text goes out
            // unchanged, so the file keeps the final zero of "1.50".
            const bool whole = text.find_first_of(".eE") == std::string::npos;
            parent.append_child(whole ? "integer" : "real").text().set(text.c_str());
            break;
        }
        case Value::Type::Data:
            parent.append_child("data").text().set(Base64::encode(*v.asData()).c_str());
            break;
        case Value::Type::Date:
            parent.append_child("date").text().set(isoDate(*v.asDate()).c_str());
            break;
        case Value::Type::Array: {
            auto node = parent.append_child("array");
            for (auto& e : *v.asArray()) write(node, e);
            break;
        }
        case Value::Type::Dictionary: {
            auto node = parent.append_child("dict");
            for (auto& [k, e] : *v.asDictionary()) {
                // Key and value are written as neighbouring children, with nothing around the
                // pair; read() depends on this strict alternation.
                node.append_child("key").text().set(k.c_str());
                write(node, e);
            }
            break;
        }
    }
}

std::optional<Value> read(const pugi::xml_node& n, int depth) {
    // Bounds the recursion, so that deeply nested input cannot use up the stack. The outermost
    // value has depth 0, so a number inside 512 nested arrays still reads and one inside 513
    // fails.
    if (depth > 512) return std::nullopt;
    const std::string name = n.name();
    if (name == "true") return Value(true);
    if (name == "false") return Value(false);
    if (name == "string") return Value(std::string(n.text().get()));
    if (name == "integer") return Value(static_cast<long long>(n.text().as_llong()));
    if (name == "real") return Value(n.text().as_double());
    if (name == "date") {
        auto d = parseIsoDate(n.text().get());
        if (!d) return std::nullopt;
        return Value(*d);
    }
    if (name == "data") {
        auto bytes = Base64::decodeLenient(n.text().get());
        return Value(Value::Data(bytes.begin(), bytes.end()));
    }
    if (name == "array") {
        Value::Array a;
        for (auto c : n.children()) {
            // Text standing between the elements is skipped, not treated as an error.
            if (c.type() != pugi::node_element) continue;
            auto e = read(c, depth + 1);
            if (!e) return std::nullopt;
            a.push_back(std::move(*e));
        }
        return Value(std::move(a));
    }
    if (name == "dict") {
        Value::Dictionary d;
        // Holds the key that waits for its value; empty means that the next element must be a key.
        std::optional<std::string> key;
        for (auto c : n.children()) {
            if (c.type() != pugi::node_element) continue;
            if (!key) {
                if (std::string(c.name()) != "key") return std::nullopt;
                key = c.text().get();
                continue;
            }
            auto e = read(c, depth + 1);
            if (!e) return std::nullopt;
            // A key that occurs twice keeps its last value.
            d[*key] = std::move(*e);
            key.reset();
        }
        // A key is left over without a value, so the dictionary is malformed.
        if (key) return std::nullopt;
        return Value(std::move(d));
    }
    // An element of an unknown name fails, and with it every container around it.
    return std::nullopt;
}

}  // namespace

std::string PropertyList::toXML(const Value& value) {
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto doctype = doc.append_child(pugi::node_doctype);
    // pugixml adds the "<!DOCTYPE" and the closing bracket itself, so only the text between them
    // is given.
    doctype.set_value(
        "plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    auto plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    write(plist, value);
    std::ostringstream out;
    // The encoding attribute above is mere text to pugixml; this argument is what decides the
    // bytes written.
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

std::optional<Value> PropertyList::fromXML(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_doctype)) return std::nullopt;
    auto plist = doc.child("plist");
    if (!plist) return std::nullopt;
    for (auto c : plist.children())
        if (c.type() == pugi::node_element) return read(c, 0);
    return std::nullopt;
}

bool PropertyList::writeToFile(const Value& value, const std::string& path, Error* error) {
    // The XML is complete in memory before the file is touched.
    return AtomicFile::write(path, toXML(value), error);
}

std::optional<Value> PropertyList::readFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened and one that does not parse give the same answer, none.
    if (!in) return std::nullopt;
    std::string xml((std::istreambuf_iterator<char>(in)), {});
    return fromXML(xml);
}

}  // namespace platform
