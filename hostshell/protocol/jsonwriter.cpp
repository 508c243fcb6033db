#include "jsonwriter.h"

#include <cstring>

namespace {

bool appendText(JsonTextBuffer& out, const char* text)
{
    return jsonBufferAppend(out, text, text ? std::strlen(text) : 0);
}

// Writes what opens a node, and everything of a node without children.
bool writeOpening(const JsonNode* node, JsonTextBuffer& out)
{
    if (node->previous && !jsonBufferAppendChar(out, ','))
        return false;
    switch (node->kind) {
    case JsonKindObject:
        return jsonBufferAppendChar(out, '{');
    case JsonKindArray:
        return jsonBufferAppendChar(out, '[');
    case JsonKindString:
        if (!jsonBufferAppendChar(out, '"') || !appendText(out, node->text) || !jsonBufferAppendChar(out, '"'))
            return false;
        if (jsonNodeIsKey(node))
            return node->firstChild && jsonBufferAppendChar(out, ':');
        return true;
    case JsonKindNumber:
        return appendText(out, node->text);
    case JsonKindTrue:
        return appendText(out, "true");
    case JsonKindFalse:
        return appendText(out, "false");
    case JsonKindNull:
        return appendText(out, "null");
    }
    return false;
}

bool writeClosing(const JsonNode* node, JsonTextBuffer& out)
{
    if (node->kind == JsonKindObject)
        return jsonBufferAppendChar(out, '}');
    if (node->kind == JsonKindArray)
        return jsonBufferAppendChar(out, ']');
    return true;
}

} // namespace

bool jsonWrite(const JsonNode* root, JsonTextBuffer& out)
{
    if (!root)
        return false;
    // Depth first without recursion: open a node, descend into its children,
    // close it when the walk comes back up.
    const JsonNode* node = root;
    for (;;) {
        if (!writeOpening(node, out))
            return false;
        // The root is written on its own, even when it has siblings.
        if (node->firstChild && (node->kind == JsonKindObject || node->kind == JsonKindArray || jsonNodeIsKey(node))) {
            node = node->firstChild;
            continue;
        }
        for (;;) {
            if (!writeClosing(node, out))
                return false;
            if (node == root)
                return true;
            if (node->next) {
                node = node->next;
                break;
            }
            node = node->parent;
        }
    }
}
