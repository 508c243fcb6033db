/*
 * Reads and changes one node through its pugixml handle, converting between wide strings outside
 * and UTF-8 in the tree. Added elements and attributes are reported to the hook, which works on
 * the record's private lists; an added text node is not reported.
 */
#include "xmlnodedata.h"

#include "cxmlnodehook.h"
#include "unicode.h"

namespace {

std::string utf8(const std::wstring& text)
{
    return kxplat::wideToUtf8(text);
}

std::wstring wide(const char* text)
{
    return text ? kxplat::utf8ToWide(text) : std::wstring();
}

pugi::xml_node firstTextChild(pugi::xml_node node)
{
    // Looks at direct children only: for <a><b>x</b>y</a> the text of a is "y".
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return child;
    }
    return {};
}

} // namespace

std::wstring XmlNodeData::name() const
{
    return wide(m_node.name());
}

std::wstring XmlNodeData::text() const
{
    // A text node carries its value itself and has no children to search.
    if (m_node.type() == pugi::node_pcdata || m_node.type() == pugi::node_cdata)
        return wide(m_node.value());
    return wide(firstTextChild(m_node).value());
}

bool XmlNodeData::setText(const std::wstring& value)
{
    pugi::xml_node text = firstTextChild(m_node);
    if (!text)
        text = m_node.append_child(pugi::node_pcdata);
    return text && text.set_value(utf8(value).c_str());
}

std::wstring XmlNodeData::attribute(const std::wstring& name) const
{
    return wide(m_node.attribute(utf8(name).c_str()).value());
}

bool XmlNodeData::setAttribute(const std::wstring& name, const std::wstring& value)
{
    const std::string key = utf8(name);
    pugi::xml_attribute attribute = m_node.attribute(key.c_str());
    if (!attribute) {
        attribute = m_node.append_attribute(key.c_str());
        if (!attribute)
            return false;
        // Only a new attribute is reported; changing the value of an existing one adds nothing to
        // the record.
        m_hook.attributeAdded(m_node, attribute);
    }
    return attribute.set_value(utf8(value).c_str());
}

XmlNodeData* XmlNodeData::child(const std::wstring& name) const
{
    return m_hook.record(m_node.child(utf8(name).c_str()));
}

XmlNodeData* XmlNodeData::appendChild(const std::wstring& name)
{
    pugi::xml_node element = m_node.append_child(utf8(name).c_str());
    return element ? m_hook.elementCreated(element) : nullptr;
}

XmlNodeData* XmlNodeData::childAt(int index) const
{
    // Tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}
