/*
 * Wraps pugixml so that callers handle plain strings and small node handles instead of its types.
 * A document is parsed first, `select` then walks a slash-separated path down the tree, and the
 * resulting nodes are asked for names, attributes and text. Those nodes point into the tree the
 * document owns, so another `parse` on the same document leaves them dangling. The number reader
 * at the end stands apart from the tree.
 */
#include "xml/xml.h"

#include <cctype>
#include <pugixml.hpp>

namespace bw {
namespace {

pugi::xml_node nodeOf(const void* p) {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(p)));
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Text below `root` without recursion: a hostile document may nest as deep as its cap allows.
std::string textBelow(pugi::xml_node root) {
    // Walks in document order: down to the first child, else on to the next sibling, else up. For
    // `<a>x<b>y</b>z</a>` with `a` as root it collects "xyz".
    std::string out;
    pugi::xml_node n = root.first_child();
    while (n && n != root) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climbs out of finished branches until a node has a sibling to go on to; reaching `root`
        // ends the outer loop, so text after `root` is not picked up.
        while (n && n != root && !n.next_sibling())
            n = n.parent();
        if (n && n != root) n = n.next_sibling();
    }
    return out;
}

} // namespace

std::string_view XmlNode::name() const {
    return nodeOf(node_).name();
}

std::optional<std::string> XmlNode::attribute(std::string_view name) const {
    for (pugi::xml_attribute a : nodeOf(node_).attributes())
        if (name == a.name()) return std::string(a.value());
    return std::nullopt;
}

std::optional<std::string> XmlNode::childText(std::string_view name) const {
    // Looks at direct children, not deeper ones. A match without text gives an empty string, which
    // differs from nothing.
    for (pugi::xml_node c : nodeOf(node_).children())
        if (c.type() == pugi::node_element && name == c.name()) return textBelow(c);
    return std::nullopt;
}

std::string XmlNode::innerText() const {
    return textBelow(nodeOf(node_));
}

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;

bool XmlDocument::parse(std::string_view text, size_t byteCap, std::string* error) {
    doc_->reset();
    if (text.size() > byteCap) {
        if (error) *error = "document larger than " + std::to_string(byteCap) + " bytes";
        return false;
    }
    // No parse_doctype: a DOCTYPE with its entity declarations is skipped, and pugixml expands no
    // declared entities anyway, so "billion laughs" stays a short, unexpanded text.
    const unsigned options = pugi::parse_default & ~pugi::parse_doctype;
    pugi::xml_parse_result r = doc_->load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!r) {
        if (error) *error = std::string(r.description()) + " at byte " + std::to_string(r.offset);
        // pugixml keeps the part of the tree built before the error; dropping it makes `select`
        // find nothing after a failed parse.
        doc_->reset();
        return false;
    }
    return true;
}

std::vector<XmlNode> XmlDocument::select(std::string_view path) const {
    std::vector<pugi::xml_node> level{*doc_};
    size_t i = 0;
    // With `<=`, a trailing slash counts as one more, empty step, which matches no element:
    // "games/" selects nothing.
    while (i <= path.size() && !level.empty()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view step = path.substr(i, j - i);
        std::vector<pugi::xml_node> next;
        for (pugi::xml_node n : level)
            for (pugi::xml_node c : n.children())
                if (c.type() == pugi::node_element && step == c.name()) next.push_back(c);
        level = std::move(next);
        i = j + 1;
    }
    std::vector<XmlNode> out;
    out.reserve(level.size());
    for (pugi::xml_node n : level)
        out.push_back(XmlNode(n.internal_object()));
    return out;
}

std::optional<int16_t> parseInt16(std::string_view s) {
    size_t i = 0, end = s.size();
    while (i < end && isSpace(s[i]))
        ++i;
    while (end > i && isSpace(s[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == end) return std::nullopt;
    long v = 0;
    for (; i < end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // Stops long digit runs before `v` can overflow. 32768 still passes here because "-32768"
        // is valid; without the minus sign the range check below refuses it.
        if (v > 32768) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < -32768 || v > 32767) return std::nullopt;
    return int16_t(v);
}

} // namespace bw
