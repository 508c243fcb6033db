#pragma once
// The scene engine's XML document on pugixml: loads and saves a document
// and reaches elements by slash-separated paths. A key "a/b" addresses the
// text of element b under the root a; "a/b:c" addresses attribute c of b.

#include "cxmlnodehook.h"

#include <pugixml.hpp>

#include <string>

class XmlDocument {
public:
    XmlDocument() = default;
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // False when the text does not parse or has no root element; whatever
    // the parser read before an error stays in the document. A document
    // nested deeper than the engine's limit is refused and left empty; only
    // a regular file is read.
    bool loadFile(const std::wstring& path);
    bool loadString(const std::wstring& text);
    bool loadUtf8(const char* bytes, size_t length);
    // What the last load reported ("" after a clean load).
    const std::string& loadError() const { return m_loadError; }

    // UTF-8 with a byte order mark, the declaration, one tab per level.
    std::string saveToString() const;

    // The record of the root element, or null.
    XmlNodeData* root() const;
    std::wstring get(const std::wstring& key) const;
    bool set(const std::wstring& key, const std::wstring& value);
    // The element at `path`, made with every missing element on the way.
    // A path under another root empties the document first.
    XmlNodeData* createPath(const std::wstring& path);
    // Empties the document.
    void reset();

private:
    bool finishLoad(const pugi::xml_parse_result& result);

    pugi::xml_document m_document;
    CXmlNodeHook m_hook;
    std::string m_loadError;
};
