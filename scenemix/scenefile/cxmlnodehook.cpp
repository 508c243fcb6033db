/*
 * Keeps a record beside the pugixml elements it is told of, with their attributes and child
 * elements, so that a node leads to its record. recordTree fills the map for a parsed tree through
 * elementCreated and attributeAdded, and freeTree empties it. The map owns the records, keyed by
 * the node's internal object; the child lists merely point into it.
 */
#include "cxmlnodehook.h"

namespace {

// Frees the record of every node it visits and always goes on.
class NodeFreeWalker : public pugi::xml_tree_walker {
public:
    explicit NodeFreeWalker(CXmlNodeHook& hook) : m_hook(hook) {}
    bool for_each(pugi::xml_node& node) override
    {
        m_hook.nodeFreed(node);
        return true;
    }

private:
    CXmlNodeHook& m_hook;
};

} // namespace

XmlNodeData* CXmlNodeHook::elementCreated(pugi::xml_node node)
{
    auto record = std::make_unique<XmlNodeData>(node, *this);
    XmlNodeData* created = record.get();
    m_records[node.internal_object()] = std::move(record);
    // The parent must be recorded first to get the child; a root element's parent is the document,
    // so it joins no list.
    if (XmlNodeData* parent = this->record(node.parent()); parent && node.parent().type() == pugi::node_element)
        parent->m_children.push_back(created);
    return created;
}

void CXmlNodeHook::nodeFreed(pugi::xml_node node)
{
    m_records.erase(node.internal_object());
}

void CXmlNodeHook::attributeAdded(pugi::xml_node node, pugi::xml_attribute attribute)
{
    if (XmlNodeData* owner = record(node))
        owner->m_attributes.push_back(attribute);
}

XmlNodeData* CXmlNodeHook::record(pugi::xml_node node) const
{
    if (!node)
        return nullptr;
    const auto found = m_records.find(node.internal_object());
    return found == m_records.end() ? nullptr : found->second.get();
}

void CXmlNodeHook::recordTree(pugi::xml_node root)
{
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        elementCreated(child);
        for (pugi::xml_attribute attribute = child.first_attribute(); attribute; attribute = attribute.next_attribute())
            attributeAdded(child, attribute);
        // Goes down after the element itself is recorded, so its children find their parent.
        recordTree(child);
    }
}

void CXmlNodeHook::freeTree(pugi::xml_document& document)
{
    NodeFreeWalker walker(*this);
    document.traverse(walker);
    m_records.clear();
}
