#pragma once
// The record of one element of an XmlDocument: the element, its child
// elements and its attributes in the order they were added (document order
// after parsing). Records are made and freed by the document's node hook.

#include <pugixml.hpp>

#include <string>
#include <vector>

class CXmlNodeHook;

class XmlNodeData {
public:
    XmlNodeData(pugi::xml_node node, CXmlNodeHook& hook) : m_node(node), m_hook(hook) {}
    XmlNodeData(const XmlNodeData&) = delete;
    XmlNodeData& operator=(const XmlNodeData&) = delete;

    pugi::xml_node node() const { return m_node; }
    std::wstring name() const;
    // The value of the first text child (text or CDATA); empty when none.
    std::wstring text() const;
    // Sets the first text child's value, appending one when there is none.
    bool setText(const std::wstring& value);
    std::wstring attribute(const std::wstring& name) const;
    // Appends the attribute when it is missing, then sets its value.
    bool setAttribute(const std::wstring& name, const std::wstring& value);
    // The first child element of that name, or null.
    XmlNodeData* child(const std::wstring& name) const;
    // A new last child element, or null.
    XmlNodeData* appendChild(const std::wstring& name);
    int childCount() const { return static_cast<int>(m_children.size()); }
    XmlNodeData* childAt(int index) const;

private:
    friend class CXmlNodeHook;

    pugi::xml_node m_node;
    CXmlNodeHook& m_hook;
    std::vector<XmlNodeData*> m_children;
    std::vector<pugi::xml_attribute> m_attributes;
};
