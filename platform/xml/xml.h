#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace bw {

/// One element of a parsed document; valid while its document lives.
class XmlNode {
public:
    std::string_view name() const;
    /// The attribute's value, or nothing when the element has no such attribute.
    std::optional<std::string> attribute(std::string_view name) const;
    /// The inner text of the first child element called `name` (all text below it, in document
    /// order), or nothing when there is no such child.
    std::optional<std::string> childText(std::string_view name) const;
    /// All text below this element, in document order.
    std::string innerText() const;

private:
    friend class XmlDocument;
    explicit XmlNode(const void* node) : node_(node) {}
    const void* node_;
};

/// An XML document read from outside input. Entities other than the five built-in ones and
/// character references are never expanded, and a text over its cap is not parsed at all.
class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    /// Parses `text`; false, with the reason in `error`, when it is over `byteCap` or not well formed.
    bool parse(std::string_view text, size_t byteCap, std::string* error = nullptr);
    /// The elements at a path of element names from the document ("games/game"), in document order.
    std::vector<XmlNode> select(std::string_view path) const;

private:
    std::unique_ptr<pugi::xml_document> doc_;
};

/// Reads a signed 16-bit decimal number: white space around it and one leading sign allowed.
std::optional<int16_t> parseInt16(std::string_view text);

} // namespace bw
