#pragma once
// What the XML library does not keep itself: one record per element, made
// when an element is parsed or appended and freed with the document. The
// hook of a document owns its records; a node's record takes the place of
// a user word on the node.

#include "xmlnodedata.h"

#include <pugixml.hpp>

#include <memory>
#include <unordered_map>

class CXmlNodeHook {
public:
    CXmlNodeHook() = default;
    CXmlNodeHook(const CXmlNodeHook&) = delete;
    CXmlNodeHook& operator=(const CXmlNodeHook&) = delete;

    // An element was linked as the last child of its parent: its record,
    // appended to the parent's children.
    XmlNodeData* elementCreated(pugi::xml_node node);
    // The node goes with its document: its record is freed.
    void nodeFreed(pugi::xml_node node);
    // An attribute was linked as the last attribute of its element.
    void attributeAdded(pugi::xml_node node, pugi::xml_attribute attribute);

    // The node's record, or null.
    XmlNodeData* record(pugi::xml_node node) const;
    size_t recordCount() const { return m_records.size(); }

    // Makes the records of a freshly parsed tree, in document order. False,
    // with the records made so far, when an element lies more than
    // `maxDepth` levels below `root`.
    bool recordTree(pugi::xml_node root, int maxDepth);
    // Walks the whole document and frees every record (before the document
    // is reset or destroyed).
    void freeTree(pugi::xml_document& document);

private:
    std::unordered_map<pugi::xml_node_struct*, std::unique_ptr<XmlNodeData>> m_records;
};
