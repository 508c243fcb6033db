/*
 * Holds one JSON tree and translates between its escaped UTF-8 values and the callers' text.
 * Getters find a key by path, step to its value and turn that into text; setValue goes the other
 * way and escapes before it stores. A cursor into the tree speeds up reads by index, so code that
 * replaces or changes the tree must drop the cursor first. Const reads by index move that cursor
 * as well, so threads sharing one object need a lock around them.
 */
#include "vvjsonrw.h"

#include "jsonescape.h"
#include "jsonnode.h"
#include "jsonparser.h"
#include "jsontextbuffer.h"
#include "jsonwriter.h"
#include "textconvert.h"

#include <cstdlib>

namespace {

// The writer's output starts this small and grows as it needs.
constexpr size_t kWriterInitialCapacity = 8;

// The text a value reads as; false for kinds that have none.
bool valueText(const JsonNode* value, std::string& out)
{
    if (!value)
        return false;
    switch (value->kind) {
    case JsonKindString:
        out = jsonUnescape(value->text ? value->text : "");
        return true;
    case JsonKindNumber:
        out = value->text ? value->text : "";
        return true;
    case JsonKindTrue:
        out = "true";
        return true;
    case JsonKindFalse:
        out = "false";
        return true;
    default:
        return false;
    }
}

bool toWide(bool ok, const std::string& utf8, std::wstring& out)
{
    if (ok)
        out = multiByteToWide(utf8.data(), static_cast<int>(utf8.size()), kUtf8CodePage);
    return ok;
}

} // namespace

VVJsonRW::~VVJsonRW()
{
    clear();
}

void VVJsonRW::clear()
{
    m_root.reset();
    // A new tree may get a node at an old address, and a stale cursor would then match it. The
    // index needs no reset, as it is read only when the array matches.
    m_cursorArray = m_cursorElement = nullptr;
}

// Elements form a linked list, so a read from the start takes index steps. With the cursor at 4,
// index 5 takes one step, while index 2 starts again from the first element. The array must not be
// null and the index not negative.
const JsonNode* VVJsonRW::arrayElement(const JsonNode* array, int index) const
{
    const JsonNode* element = array->firstChild;
    int at = 0;
    if (m_cursorArray == array && m_cursorElement && m_cursorIndex <= index) {
        element = m_cursorElement;
        at = m_cursorIndex;
    }
    for (; element && at < index; ++at)
        element = element->next;
    // A read past the end leaves the cursor where it was, still valid for the next one.
    if (element) {
        m_cursorArray = array;
        m_cursorElement = element;
        m_cursorIndex = index;
    }
    return element;
}

bool VVJsonRW::parse(const char* text, std::string* error)
{
    clear();
    m_root = jsonParse(text, error);
    return m_root != nullptr;
}

bool VVJsonRW::toString(std::string& out) const
{
    if (!m_root)
        return false;
    JsonTextBuffer buffer;
    if (!jsonBufferInit(buffer, kWriterInitialCapacity))
        return false;
    if (!jsonWrite(m_root.get(), buffer)) {
        jsonBufferFree(buffer);
        return false;
    }
    out.assign(buffer.text, buffer.length);
    jsonBufferFree(buffer);
    return true;
}

bool VVJsonRW::getValue(const char* path, std::string& out) const
{
    out.clear();
    if (!m_root || !path || !*path)
        return false;
    return valueText(jsonKeyValue(jsonFindPath(m_root.get(), path)), out);
}

bool VVJsonRW::getValue(const char* path, std::wstring& out) const
{
    out.clear();
    std::string utf8;
    // The string goes to toWide by reference, and getValue has filled it before toWide's body
    // runs, whatever the order of the arguments.
    return toWide(getValue(path, utf8), utf8, out);
}

bool VVJsonRW::getArrayValue(const char* path, int index, std::wstring& out, const char* key) const
{
    out.clear();
    if (!m_root || !path || !*path || index < 0)
        return false;
    const JsonNode* array = jsonKeyValue(jsonFindPath(m_root.get(), path));
    if (!array || array->kind != JsonKindArray)
        return false;
    const JsonNode* element = arrayElement(array, index);
    if (!element)
        return false;
    std::string utf8;
    if (key && *key) {
        if (element->kind != JsonKindObject)
            return false;
        // The key is itself a path, searched from the element instead of the root, so it may reach
        // into nested objects.
        return toWide(valueText(jsonKeyValue(jsonFindPath(element, key)), utf8), utf8, out);
    }
    return toWide(valueText(element, utf8), utf8, out);
}

int VVJsonRW::getArraySize(const char* path) const
{
    if (!m_root || !path || !*path)
        return 0;
    const JsonNode* array = jsonKeyValue(jsonFindPath(m_root.get(), path));
    if (!array || array->kind != JsonKindArray)
        return 0;
    int count = 0;
    for (const JsonNode* element = array->firstChild; element; element = element->next)
        ++count;
    return count;
}

bool VVJsonRW::setValue(const char* path, JsonKind kind, const std::wstring& value)
{
    if (!path || !*path)
        return false;
    // A replaced value may have held the array the cursor points into.
    m_cursorArray = m_cursorElement = nullptr;
    // Without a tree the document starts as an empty object, so one can be built by setValue
    // alone, with no parse before it.
    if (!m_root) {
        m_root.reset(jsonNodeCreate(JsonKindObject, nullptr, 0));
        if (!m_root)
            return false;
    }
    const std::string utf8 = wideToMultiByte(value.c_str(), static_cast<int>(value.size()), kUtf8CodePage);
    // Every value is stored escaped, so no text can break out of its place.
    const std::string stored = jsonEscape(utf8);
    // For the other kinds the given text is dropped and a null pointer passed on.
    const bool hasText = kind == JsonKindString || kind == JsonKindNumber;
    return jsonInsertPath(m_root.get(), path, kind, hasText ? stored.c_str() : nullptr, stored.size());
}
