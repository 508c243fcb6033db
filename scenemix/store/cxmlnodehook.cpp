/*
 * Keeps a side table from pugixml nodes to their records, keyed by the node's internal pointer, so
 * every handle to one node finds the same record. A parsed tree is recorded in one walk, parents
 * before children, because a new record is linked to its parent's only if that one already exists.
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
    // The map takes ownership; the raw pointers held by parents and callers stay valid when it
    // rehashes, since the record itself does not move.
    m_records[node.internal_object()] = std::move(record);
    if (XmlNodeData* parent = this->record(node.parent()); parent && node.parent().type() == pugi::node_element)
        parent->m_children.push_back(created);
    return created;
}

void CXmlNodeHook::nodeFreed(pugi::xml_node node)
{
    // Only the map entry goes: the parent's m_children still holds the pointer and must not be
    // followed afterwards.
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

bool CXmlNodeHook::recordTree(pugi::xml_node root, int maxDepth)
{
    // Depth first along the tree's own links, without recursion or a stack,
    // so that no depth of a file can exhaust the thread's stack.
    int depth = 1;
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            // The root's direct children are at depth 1, so a limit of 1 accepts them and refuses
            // an element inside them.
            if (depth > maxDepth)
                return false;
            elementCreated(node);
            for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
                 attribute = attribute.next_attribute())
                attributeAdded(node, attribute);
            if (node.first_child()) {
                node = node.first_child();
                ++depth;
                continue;
            }
        }
        // Climbs until an ancestor has a next sibling: in <a><b/></a><c/>, b leads up to a, depth
        // 2 to 1, then on to c.
        while (!node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == root)
                return true;
        }
        node = node.next_sibling();
    }
    return true;
}

void CXmlNodeHook::freeTree(pugi::xml_document& document)
{
    NodeFreeWalker walker(*this);
    document.traverse(walker);
    // Also drops records of nodes the walk did not reach, such as ones detached from the tree.
    m_records.clear();
}
