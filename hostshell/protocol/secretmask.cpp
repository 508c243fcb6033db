/*
 * Parses the text into a tree, overwrites the values under secret keys in place and writes the
 * tree out again. The walk climbs by parent links, so deep nesting costs neither recursion nor a
 * stack of its own.
 */
#include "secretmask.h"

#include "jsonnode.h"
#include "jsonparser.h"
#include "jsontextbuffer.h"
#include "jsonwriter.h"

#include <cstring>
#include <memory>

namespace protocol {

namespace {

constexpr const char* kSecretKeys[] = {"password", "ticket", "service_ticket", "serviceTicket", "pushCode"};
constexpr const char* kMask = "***";

bool isSecretKey(const JsonNode* node)
{
    if (!jsonNodeIsKey(node) || !node->text)
        return false;
    for (const char* secret : kSecretKeys) {
        if (std::strcmp(node->text, secret) == 0)
            return true;
    }
    return false;
}

// The next node of a depth-first walk of the tree below `root`.
JsonNode* nextNode(JsonNode* node, const JsonNode* root)
{
    if (node->firstChild)
        return node->firstChild;
    // Climbs until an ancestor has a next sibling; the test against root keeps the walk inside the
    // tree and ends it.
    while (node != root) {
        if (node->next)
            return node->next;
        node = node->parent;
    }
    return nullptr;
}

} // namespace

std::string maskSecretsForLog(const std::string& jsonText)
{
    const JsonTree root = jsonParse(jsonText.c_str());
    if (!root)
        return "<" + std::to_string(jsonText.size()) + " bytes, not JSON>";
    for (JsonNode* node = root.get(); node; node = nextNode(node, root.get())) {
        JsonNode* value = isSecretKey(node) ? node->firstChild : nullptr;
        if (value && (value->kind == JsonKindString || value->kind == JsonKindNumber)) {
            // A number becomes a string so that the mask is written as one: "ticket":123 turns
            // into "ticket":"***".
            value->kind = JsonKindString;
            jsonNodeSetText(value, kMask, std::strlen(kMask));
        }
    }
    // When the buffer or the writer fails, the result stays empty; the unmasked input is never
    // returned instead.
    JsonTextBuffer buffer;
    std::string masked;
    if (jsonBufferInit(buffer, jsonText.size() + 1) && jsonWrite(root.get(), buffer))
        masked.assign(buffer.text, buffer.length);
    jsonBufferFree(buffer);
    return masked;
}

} // namespace protocol
