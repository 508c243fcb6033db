/*
 * Parses XML into a pugixml tree, has the node hook keep records for it, and reads or writes
 * single values by key. The three loads end in finishLoad, which records the tree, joins split
 * texts and only then judges the parse result. A get merely looks up, while a set goes through
 * createPath and so may add elements or empty the document. Record pointers handed out must not be
 * used after a reset, and each load begins with one.
 */
#include "xmldocument.h"

#include "pubfunc.h"
#include "regularfile.h"
#include "scenemixtuning.h"
#include "unicode.h"

#include <sstream>
#include <vector>

namespace {

std::vector<std::wstring> split(const std::wstring& text, const wchar_t* separator)
{
    // An empty text gives no parts; get, set and createPath take that as nothing to address.
    std::vector<std::wstring> parts;
    if (!text.empty())
        pubfunc::splitWString(text, separator, parts);
    return parts;
}

class StringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

// Texts that the parser split at an instruction or a comment, which it
// drops, lie side by side in the tree, and a save writes them as one text:
// joined now, so that an element reads the same text before and after a
// save, and a value set on it is what it holds afterwards. Depth first
// along the tree's own links, as the records are made.
void joinSplitTexts(pugi::xml_node root)
{
    pugi::xml_node node = root.first_child();
    while (node) {
        // Only plain text is joined: a CDATA section has another type and ends the run.
        if (node.type() == pugi::node_pcdata) {
            std::string joined;
            for (pugi::xml_node next = node.next_sibling(); next && next.type() == pugi::node_pcdata;
                 next = node.next_sibling()) {
                // The node's own value goes in ahead of the first neighbour: "a", "b", "c" grow to
                // "ab", then "abc".
                if (joined.empty())
                    joined = node.value();
                joined += next.value();
                node.parent().remove_child(next);
            }
            if (!joined.empty())
                node.set_value(joined.c_str());
        } else if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // At the end of a sibling list, climbs to the nearest ancestor that has a next sibling;
        // reaching the root ends the walk.
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node == root)
                return;
        }
        if (node)
            node = node.next_sibling();
    }
}

} // namespace

XmlDocument::~XmlDocument()
{
    m_hook.freeTree(m_document);
}

void XmlDocument::reset()
{
    // Records before nodes: the hook is handed the tree, which the next line destroys.
    m_hook.freeTree(m_document);
    m_document.reset();
}

bool XmlDocument::finishLoad(const pugi::xml_parse_result& result)
{
    // Records for whatever the parser built, also after an error; but a
    // document nested beyond reason is refused whole.
    if (!m_hook.recordTree(m_document, scenemix::tuning::kMaxXmlDepth)) {
        reset();
        m_loadError = "nested deeper than " + std::to_string(scenemix::tuning::kMaxXmlDepth) + " levels";
        return false;
    }
    // Done before the parse result is looked at, so that a partly read document is joined as well.
    joinSplitTexts(m_document);
    if (!result) {
        m_loadError = std::string(result.description()) + " at offset " + std::to_string(result.offset);
        return false;
    }
    if (!m_document.document_element()) {
        m_loadError = "no root element";
        return false;
    }
    m_loadError.clear();
    return true;
}

bool XmlDocument::loadFile(const std::wstring& path)
{
    reset();
    std::string content;
    const kxplat::RegularFileStatus status = kxplat::readRegularFile(kxplat::wideToUtf8(path), content);
    if (status != kxplat::RegularFileStatus::Ok) {
        m_loadError = kxplat::regularFileStatusText(status);
        return false;
    }
    // No encoding is named, so pugixml detects it from the bytes; loadUtf8 fixes it to UTF-8
    // instead.
    return finishLoad(m_document.load_buffer(content.data(), content.size()));
}

bool XmlDocument::loadString(const std::wstring& text)
{
    const std::string bytes = kxplat::wideToUtf8(text);
    return loadUtf8(bytes.data(), bytes.size());
}

bool XmlDocument::loadUtf8(const char* bytes, size_t length)
{
    reset();
    return finishLoad(m_document.load_buffer(bytes, length, pugi::parse_default, pugi::encoding_utf8));
}

std::string XmlDocument::saveToString() const
{
    StringWriter writer;
    // Parsing drops the declaration, and pugixml writes one of its own on saving when the tree
    // holds none.
    m_document.save(writer, "\t", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
    return writer.text;
}

XmlNodeData* XmlDocument::root() const
{
    return m_hook.record(m_document.document_element());
}

std::wstring XmlDocument::get(const std::wstring& key) const
{
    // Only the first two pieces count: "a/b:c" gives the path "a/b" and the attribute "c", and a
    // third piece would be ignored.
    const std::vector<std::wstring> pieces = split(key, L":");
    if (pieces.empty())
        return {};
    const pugi::xml_node element = m_document.first_element_by_path(kxplat::wideToUtf8(pieces[0]).c_str(), '/');
    XmlNodeData* record = m_hook.record(element);
    if (!record)
        return {};
    return pieces.size() >= 2 ? record->attribute(pieces[1]) : record->text();
}

bool XmlDocument::set(const std::wstring& key, const std::wstring& value)
{
    const std::vector<std::wstring> pieces = split(key, L":");
    if (pieces.empty())
        return false;
    // The path is made even if setting the value fails afterwards.
    XmlNodeData* record = createPath(pieces[0]);
    if (!record)
        return false;
    return pieces.size() >= 2 ? record->setAttribute(pieces[1], value) : record->setText(value);
}

XmlNodeData* XmlDocument::createPath(const std::wstring& path)
{
    const std::vector<std::wstring> pieces = split(path, L"/");
    if (pieces.empty())
        return nullptr;
    XmlNodeData* current = root();
    // With root "a" and path "b/c", the tree and its records go, "b" becomes the new root and the
    // loop below adds "c".
    if (!current || current->name() != pieces[0]) {
        if (m_document.first_child())
            reset();
        pugi::xml_node element = m_document.append_child(kxplat::wideToUtf8(pieces[0]).c_str());
        current = element ? m_hook.elementCreated(element) : nullptr;
    }
    // Piece 0 is the root, so the walk starts at 1. The first child of a name is reused, and a
    // failed append leaves null, which ends the loop.
    for (size_t i = 1; current && i < pieces.size(); ++i) {
        XmlNodeData* next = current->child(pieces[i]);
        current = next ? next : current->appendChild(pieces[i]);
    }
    return current;
}
