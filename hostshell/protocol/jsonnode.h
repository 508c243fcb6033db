#pragma once
// One node of a JSON tree, and the operations that build, search and free a
// tree. Plain C style: nodes and their texts live on the C heap, a parent
// owns its children, and every walk is iterative so that a deep document
// from the network cannot exhaust the stack.

#include "jsonkind.h"

#include <cstddef>
#include <memory>

struct JsonNode {
    JsonKind kind = JsonKindNull;
    // String: the characters between the quotes exactly as written (escape
    // sequences kept); Number: the number as written; else null.
    char* text = nullptr;
    JsonNode* next = nullptr;
    JsonNode* previous = nullptr;
    JsonNode* parent = nullptr;
    JsonNode* firstChild = nullptr;
    JsonNode* lastChild = nullptr;
};

// A new node without links; `text` (may be null) is copied. Null when out
// of memory.
JsonNode* jsonNodeCreate(JsonKind kind, const char* text, size_t textLength);
// Frees the node, its whole subtree and their texts; the node must already
// be detached from its parent (or be a root). Null is ignored.
void jsonNodeFree(JsonNode* node);
// The one owner of a whole tree: its root, freed with everything below it.
struct JsonTreeFree {
    void operator()(JsonNode* root) const { jsonNodeFree(root); }
};
using JsonTree = std::unique_ptr<JsonNode, JsonTreeFree>;

// Detaches the node from its parent and siblings.
void jsonNodeDetach(JsonNode* node);
// Replaces the node's text by a copy of `text` (may be null). False when
// out of memory; the old text then stays.
bool jsonNodeSetText(JsonNode* node, const char* text, size_t textLength);

// Appends `child` after the parent's last child when the tree keeps its
// shape: an Object takes String keys, a key takes exactly one value, an
// Array takes any value, nothing else takes children. False otherwise.
bool jsonNodeAppendChild(JsonNode* parent, JsonNode* child);

// True for a String node whose parent is an Object.
bool jsonNodeIsKey(const JsonNode* node);

// The first key of `object` (an Object, or a key whose value is one) whose
// stored text equals `key` byte for byte; null when there is none.
JsonNode* jsonObjectFindKey(const JsonNode* object, const char* key, size_t keyLength);

// Looks up a "/"-separated path from the root: at most its first 255
// characters count, and one leading and one trailing "/" are ignored. The
// key node of the last path key, or null.
JsonNode* jsonFindPath(const JsonNode* root, const char* path);

// Creates the missing keys of `path` below the Object `root` (intermediate
// values are new Objects) and gives the last key a value of `kind` holding
// `text`, replacing the text and kind of an existing value in place. False
// for an empty path, a key before the last whose value is not an Object,
// or when out of memory; the tree stays valid in every case.
bool jsonInsertPath(JsonNode* root, const char* path, JsonKind kind, const char* text, size_t textLength);

// The value of a key node (its one child), or null.
inline JsonNode* jsonKeyValue(const JsonNode* key)
{
    return key ? key->firstChild : nullptr;
}
