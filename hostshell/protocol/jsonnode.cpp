/*
 * Builds, searches, changes and frees a JSON tree of linked nodes. An Object's children are String
 * nodes that serve as keys, and each key holds its value as its single child. Paths such as "a/b"
 * are walked key by key, stepping from a key to the Object under it; Arrays are not entered. A
 * parent owns its children, and a node must be detached before it is freed on its own. Nodes and
 * texts come from the C allocator, so they are released with free.
 */
#include "jsonnode.h"

#include <cstdlib>
#include <cstring>

namespace {

// Only this many characters of a path are looked at.
constexpr size_t kMaxPathChars = 255;

// `text` need not end in a zero; the copy does. Null means out of memory, and length 0 gives an
// allocated empty text.
char* copyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy)
        return nullptr;
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// The part of a path that counts: cut at kMaxPathChars, without one leading
// and one trailing "/".
struct PathSpan {
    // Points into the caller's path, which must outlive the span; the part ends by `length`, not
    // by a zero.
    const char* begin;
    size_t length;
};

// "/a/b/" gives "a/b", and "/" gives an empty span. The cut comes first, so a leading "/" counts
// towards the limit.
PathSpan trimmedPath(const char* path)
{
    size_t length = strnlen(path, kMaxPathChars);
    const char* begin = path;
    if (length && *begin == '/') {
        ++begin;
        --length;
    }
    if (length && begin[length - 1] == '/')
        --length;
    return {begin, length};
}

// Walks the keys of a path: each call yields the next key.
class PathKeys {
public:
    explicit PathKeys(PathSpan span) : m_cursor(span.begin), m_end(span.begin + span.length) {}

    // "a//b" yields "a", an empty key and "b". An empty span still yields one empty key, marked as
    // last.
    bool next(const char*& key, size_t& keyLength, bool& last)
    {
        if (m_done)
            return false;
        const void* slash = std::memchr(m_cursor, '/', static_cast<size_t>(m_end - m_cursor));
        const char* keyEnd = slash ? static_cast<const char*>(slash) : m_end;
        key = m_cursor;
        keyLength = static_cast<size_t>(keyEnd - m_cursor);
        last = !slash;
        if (slash)
            m_cursor = keyEnd + 1;
        else
            m_done = true;
        return true;
    }

private:
    const char* m_cursor;
    const char* m_end;
    // Needed besides the cursor, because after the last key the cursor stays at that key's start.
    bool m_done = false;
};

// The Object whose keys a path step searches: the node itself, or the value
// of a key.
const JsonNode* searchedObject(const JsonNode* node)
{
    // This step lets a path go on from the key just found.
    if (jsonNodeIsKey(node))
        node = node->firstChild;
    return node && node->kind == JsonKindObject ? node : nullptr;
}

} // namespace

JsonNode* jsonNodeCreate(JsonKind kind, const char* text, size_t textLength)
{
    // The zeroed memory leaves the links and the text null. A null `text` stays null, which is
    // distinct from an empty one.
    auto* node = static_cast<JsonNode*>(std::calloc(1, sizeof(JsonNode)));
    if (!node)
        return nullptr;
    node->kind = kind;
    if (text) {
        node->text = copyText(text, textLength);
        if (!node->text) {
            std::free(node);
            return nullptr;
        }
    }
    return node;
}

void jsonNodeFree(JsonNode* node)
{
    // Children before their parents, without recursion: descend to a leaf,
    // free it, and continue with its next sibling or its parent.
    JsonNode* const top = node;
    // `top` is compared so that the walk never climbs to its parent or siblings. Those are not
    // updated either, so a node still in a tree has to go through jsonNodeDetach first.
    while (node) {
        if (node->firstChild) {
            node = node->firstChild;
            continue;
        }
        JsonNode* const parent = node == top ? nullptr : node->parent;
        JsonNode* const next = node == top ? nullptr : node->next;
        // Moving firstChild on makes the parent a leaf once its last child is gone, and the walk
        // then frees it too.
        if (parent)
            parent->firstChild = next;
        std::free(node->text);
        std::free(node);
        node = next ? next : parent;
    }
}

// Takes the node out with its own children still attached; from then on the caller has to free it.
void jsonNodeDetach(JsonNode* node)
{
    if (!node)
        return;
    if (node->parent) {
        if (node->parent->firstChild == node)
            node->parent->firstChild = node->next;
        if (node->parent->lastChild == node)
            node->parent->lastChild = node->previous;
    }
    if (node->previous)
        node->previous->next = node->next;
    if (node->next)
        node->next->previous = node->previous;
    node->parent = node->next = node->previous = nullptr;
}

bool jsonNodeSetText(JsonNode* node, const char* text, size_t textLength)
{
    char* copy = nullptr;
    // The copy is made before the old text is freed, so a failure changes nothing and `text` may
    // point into the old text.
    if (text) {
        copy = copyText(text, textLength);
        if (!copy)
            return false;
    }
    std::free(node->text);
    node->text = copy;
    return true;
}

// Being a key depends on position: the same String node is a plain value under a key or in an
// Array, or while it has no parent.
bool jsonNodeIsKey(const JsonNode* node)
{
    return node && node->kind == JsonKindString && node->parent && node->parent->kind == JsonKindObject;
}

// On success the parent owns the child; on false nothing has changed and the caller still does.
// Equal keys are not looked for here.
bool jsonNodeAppendChild(JsonNode* parent, JsonNode* child)
{
    if (!parent || !child || child->parent)
        return false;
    switch (parent->kind) {
    case JsonKindObject:
        // The child becomes a key by this append, so it must arrive without a value.
        if (child->kind != JsonKindString || child->firstChild)
            return false;
        break;
    case JsonKindArray:
        break;
    case JsonKindString:
        // A key takes one value, and other Strings take no children.
        if (!jsonNodeIsKey(parent) || parent->firstChild)
            return false;
        break;
    default:
        return false;
    }
    child->parent = parent;
    child->previous = parent->lastChild;
    child->next = nullptr;
    if (parent->lastChild)
        parent->lastChild->next = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
    return true;
}

JsonNode* jsonObjectFindKey(const JsonNode* object, const char* key, size_t keyLength)
{
    object = searchedObject(object);
    if (!object)
        return nullptr;
    for (JsonNode* child = object->firstChild; child; child = child->next) {
        const char* text = child->text ? child->text : "";
        // `key` is not zero-terminated, so the lengths are compared before the bytes. With equal
        // keys the first one wins.
        if (std::strlen(text) == keyLength && std::memcmp(text, key, keyLength) == 0)
            return child;
    }
    return nullptr;
}

// Gives the key node, not its value, which is the key's firstChild.
JsonNode* jsonFindPath(const JsonNode* root, const char* path)
{
    if (!root || !path)
        return nullptr;
    PathKeys keys(trimmedPath(path));
    const char* key = nullptr;
    size_t keyLength = 0;
    bool last = false;
    const JsonNode* current = root;
    JsonNode* found = nullptr;
    while (keys.next(key, keyLength, last)) {
        found = jsonObjectFindKey(current, key, keyLength);
        if (!found)
            return nullptr;
        current = found;
    }
    return found;
}

// Sets the value at a path and creates the Objects missing on the way. For "client/ve" under an
// empty root it adds the key "client" with an Object, then "ve" with the value. If memory runs out
// midway, Objects added earlier in the call stay in the tree.
bool jsonInsertPath(JsonNode* root, const char* path, JsonKind kind, const char* text, size_t textLength)
{
    if (!root || root->kind != JsonKindObject || !path || !*path)
        return false;
    PathKeys keys(trimmedPath(path));
    const char* key = nullptr;
    size_t keyLength = 0;
    bool last = false;
    JsonNode* object = root;
    while (keys.next(key, keyLength, last)) {
        JsonNode* keyNode = jsonObjectFindKey(object, key, keyLength);
        if (keyNode && !last) {
            JsonNode* value = keyNode->firstChild;
            // A value of another kind is not replaced to make way: with a number at "a", inserting
            // "a/b" fails and changes nothing.
            if (!value || value->kind != JsonKindObject)
                return false;
            object = value;
            continue;
        }
        if (keyNode) {
            // An existing value keeps its place and takes the new text and kind.
            JsonNode* value = keyNode->firstChild;
            if (!value) {
                value = jsonNodeCreate(kind, text, textLength);
                if (!value)
                    return false;
                jsonNodeAppendChild(keyNode, value);
                return true;
            }
            // Done before the children are removed, so that a failure leaves the old value whole.
            if (!jsonNodeSetText(value, text, textLength))
                return false;
            // Old children go even when the kind stays the same, so an Object written over an
            // Object starts empty. Detaching moves firstChild on, which ends the loop.
            while (JsonNode* child = value->firstChild) {
                jsonNodeDetach(child);
                jsonNodeFree(child);
            }
            value->kind = kind;
            return true;
        }
        JsonNode* newKey = jsonNodeCreate(JsonKindString, key, keyLength);
        JsonNode* value = last ? jsonNodeCreate(kind, text, textLength) : jsonNodeCreate(JsonKindObject, nullptr, 0);
        if (!newKey || !value) {
            // One of the two may exist; jsonNodeFree accepts null for the other.
            jsonNodeFree(newKey);
            jsonNodeFree(value);
            return false;
        }
        // The order matters: newKey counts as a key, and so can take a value, only once it is
        // under an Object.
        jsonNodeAppendChild(object, newKey);
        jsonNodeAppendChild(newKey, value);
        if (last)
            return true;
        // The new Object is empty, so every later key of the path is created as well.
        object = value;
    }
    return false;
}
