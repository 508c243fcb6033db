#pragma once
// The JSON document every packet and chat message holds: parse, compact
// write, and get and set of values by a "/"-separated path.

#include "jsonkind.h"
#include "jsonnode.h"

#include <string>

class VVJsonRW {
public:
    VVJsonRW() = default;
    virtual ~VVJsonRW();
    VVJsonRW(const VVJsonRW&) = delete;
    VVJsonRW& operator=(const VVJsonRW&) = delete;

    // Replaces the tree by the document in `text` (NUL-terminated UTF-8).
    // False when it is not one complete document; no tree is kept then, and
    // the reason goes to `error` when given.
    [[nodiscard]] bool parse(const char* text, std::string* error = nullptr);
    // The compact text. False when there is no tree or writing fails; `out`
    // is then unchanged.
    bool toString(std::string& out) const;

    // The value at `path` as text: a String unescaped, a Number as written,
    // true and false as words; null, objects and arrays fail. `out` is
    // cleared first.
    bool getValue(const char* path, std::wstring& out) const;
    // The same as UTF-8 bytes, without conversion.
    bool getValue(const char* path, std::string& out) const;
    // The value of `key` in element `index` of the array at `path`, or the
    // element itself when `key` is empty.
    bool getArrayValue(const char* path, int index, std::wstring& out, const char* key) const;
    // Elements of the array at `path`; 0 when it is missing or no array.
    int getArraySize(const char* path) const;

    // Sets the value at `path`, creating the missing keys in order of first
    // insertion. `value` is stored escaped (Strings) or as it is (Numbers,
    // which callers give as decimal text). True when the last key exists
    // afterwards.
    bool setValue(const char* path, JsonKind kind, const std::wstring& value);

    bool hasTree() const { return m_root != nullptr; }

private:
    void clear();
    const JsonNode* arrayElement(const JsonNode* array, int index) const;

    JsonTree m_root;
    // The element last reached by index: replies read their lists element
    // by element, so the next one is found from here instead of from the
    // start, which keeps reading a long list linear.
    mutable const JsonNode* m_cursorArray = nullptr;
    mutable const JsonNode* m_cursorElement = nullptr;
    mutable int m_cursorIndex = 0;
};
