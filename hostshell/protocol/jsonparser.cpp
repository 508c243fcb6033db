#include "jsonparser.h"

#include "hexdigits.h"

#include <cstdio>
#include <cstring>

#include <sys/types.h>

namespace {

// Where the parser stands; the numbers appear in the diagnostic line.
enum ParserState {
    StateRoot = 0,
    StateObjectKeyOrClose = 1,  // after "{"
    StateObjectKey = 2,         // after "," in an object
    StateObjectColon = 3,       // after a key
    StateObjectValue = 4,       // after ":"
    StateObjectCommaOrClose = 5,
    StateArrayFirst = 6,        // after "["
    StateArrayAfterComma = 7,   // after "," in an array: a value or "]"
    StateArrayCommaOrClose = 8,
    StateDone = 9,
};

bool isWhitespace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(unsigned char c)
{
    return kxplat::hexDigitValue(static_cast<char>(c)) >= 0;
}

class Parser {
public:
    explicit Parser(const char* text) : m_text(reinterpret_cast<const unsigned char*>(text)) {}

    // The tree, once the document is complete and nothing failed.
    JsonTree run()
    {
        for (;;) {
            const unsigned char c = m_text[m_pos];
            if (c == '\0')
                return m_state == StateDone && !m_failed ? std::move(m_root) : nullptr;
            if (isWhitespace(c)) {
                // CR LF, LF and a lone CR each end one line.
                if (c == '\n' || (c == '\r' && m_text[m_pos + 1] != '\n'))
                    ++m_line;
                ++m_pos;
                continue;
            }
            if (!step(c))
                return nullptr;
        }
    }

private:
    bool fail()
    {
        m_failed = true;
        return false;
    }

    bool unexpected()
    {
        std::fprintf(stderr, "JSON: state %d: defaulted at line %zd\n", static_cast<int>(m_state),
                     static_cast<ssize_t>(m_line));
        return fail();
    }

    bool step(unsigned char c)
    {
        switch (m_state) {
        case StateRoot:
            if (c == '{' || c == '[')
                return openContainer(c);
            return unexpected();
        case StateObjectKeyOrClose:
            if (c == '}')
                return closeContainer();
            [[fallthrough]];
        case StateObjectKey:
            if (c == '"')
                return readKey();
            return unexpected();
        case StateObjectColon:
            if (c != ':')
                return unexpected();
            ++m_pos;
            m_state = StateObjectValue;
            return true;
        case StateObjectValue:
            return readValue(c);
        case StateObjectCommaOrClose:
            if (c == '}')
                return closeContainer();
            if (c != ',')
                return unexpected();
            ++m_pos;
            m_state = StateObjectKey;
            return true;
        case StateArrayFirst:
        case StateArrayAfterComma:
            if (c == ']')
                return closeContainer();
            return readValue(c);
        case StateArrayCommaOrClose:
            if (c == ']')
                return closeContainer();
            if (c != ',')
                return unexpected();
            ++m_pos;
            m_state = StateArrayAfterComma;
            return true;
        case StateDone:
            return unexpected();
        }
        return fail();
    }

    // The node that takes the next value: the pending key in an object, the
    // array itself otherwise.
    bool attachValue(JsonNode* value)
    {
        if (!value)
            return fail();
        JsonNode* parent = m_container->kind == JsonKindObject ? m_pendingKey : m_container;
        if (!jsonNodeAppendChild(parent, value)) {
            jsonNodeFree(value);
            return fail();
        }
        return true;
    }

    void afterValue()
    {
        m_state = m_container->kind == JsonKindObject ? StateObjectCommaOrClose : StateArrayCommaOrClose;
    }

    bool openContainer(unsigned char c)
    {
        JsonNode* node = jsonNodeCreate(c == '{' ? JsonKindObject : JsonKindArray, nullptr, 0);
        if (!node)
            return fail();
        if (m_container) {
            if (!attachValue(node))
                return false;
        } else {
            m_root.reset(node);
        }
        m_container = node;
        ++m_pos;
        m_state = c == '{' ? StateObjectKeyOrClose : StateArrayFirst;
        return true;
    }

    bool closeContainer()
    {
        ++m_pos;
        JsonNode* parent = m_container->parent;
        if (!parent) {
            m_state = StateDone;
            return true;
        }
        // A value inside an object hangs below its key.
        m_container = parent->kind == JsonKindArray ? parent : parent->parent;
        afterValue();
        return true;
    }

    // Scans a string from its opening quote; on success `begin` and `length`
    // give the text between the quotes and m_pos stands after the closing one.
    bool scanString(size_t& begin, size_t& length)
    {
        size_t pos = m_pos + 1;
        begin = pos;
        for (;;) {
            const unsigned char c = m_text[pos];
            if (c == '\0' || c < 0x20)
                return c == '\0' ? fail() : unexpected();
            if (c == '"')
                break;
            if (c == '\\') {
                const unsigned char e = m_text[pos + 1];
                if (e == 'u') {
                    for (size_t i = 2; i < 6; ++i) {
                        if (!isHexDigit(m_text[pos + i]))
                            return m_text[pos + i] == '\0' ? fail() : unexpected();
                    }
                    pos += 6;
                    continue;
                }
                if (!e || !std::strchr("\"/\\bfnrt", e))
                    return e == '\0' ? fail() : unexpected();
                pos += 2;
                continue;
            }
            ++pos;
        }
        length = pos - begin;
        m_pos = pos + 1;
        return true;
    }

    bool readKey()
    {
        size_t begin = 0;
        size_t length = 0;
        if (!scanString(begin, length))
            return false;
        JsonNode* key = jsonNodeCreate(JsonKindString, reinterpret_cast<const char*>(m_text + begin), length);
        if (!key || !jsonNodeAppendChild(m_container, key)) {
            jsonNodeFree(key);
            return fail();
        }
        m_pendingKey = key;
        m_state = StateObjectColon;
        return true;
    }

    bool readNumber()
    {
        const size_t begin = m_pos;
        size_t pos = m_pos;
        if (m_text[pos] == '-')
            ++pos;
        if (m_text[pos] == '0') {
            ++pos;
        } else if (isDigit(m_text[pos])) {
            while (isDigit(m_text[pos]))
                ++pos;
        } else {
            return m_text[pos] ? unexpected() : fail();
        }
        if (m_text[pos] == '.') {
            ++pos;
            if (!isDigit(m_text[pos]))
                return m_text[pos] ? unexpected() : fail();
            while (isDigit(m_text[pos]))
                ++pos;
        }
        if (m_text[pos] == 'e' || m_text[pos] == 'E') {
            ++pos;
            if (m_text[pos] == '+' || m_text[pos] == '-')
                ++pos;
            if (!isDigit(m_text[pos]))
                return m_text[pos] ? unexpected() : fail();
            while (isDigit(m_text[pos]))
                ++pos;
        }
        const unsigned char end = m_text[pos];
        if (end != '\0' && !isWhitespace(end) && end != ',' && end != ']' && end != '}')
            return unexpected();
        if (!attachValue(jsonNodeCreate(JsonKindNumber, reinterpret_cast<const char*>(m_text + begin), pos - begin)))
            return false;
        m_pos = pos;
        afterValue();
        return true;
    }

    bool readLiteral(const char* word, JsonKind kind)
    {
        const size_t length = std::strlen(word);
        for (size_t i = 0; i < length; ++i) {
            if (m_text[m_pos + i] != static_cast<unsigned char>(word[i]))
                return m_text[m_pos + i] ? unexpected() : fail();
        }
        if (!attachValue(jsonNodeCreate(kind, nullptr, 0)))
            return false;
        m_pos += length;
        afterValue();
        return true;
    }

    bool readValue(unsigned char c)
    {
        switch (c) {
        case '"': {
            size_t begin = 0;
            size_t length = 0;
            if (!scanString(begin, length))
                return false;
            if (!attachValue(jsonNodeCreate(JsonKindString, reinterpret_cast<const char*>(m_text + begin), length)))
                return false;
            afterValue();
            return true;
        }
        case '{':
        case '[':
            return openContainer(c);
        case 't':
            return readLiteral("true", JsonKindTrue);
        case 'f':
            return readLiteral("false", JsonKindFalse);
        case 'n':
            return readLiteral("null", JsonKindNull);
        default:
            if (c == '-' || isDigit(c))
                return readNumber();
            return unexpected();
        }
    }

    const unsigned char* m_text;
    size_t m_pos = 0;
    size_t m_line = 1;
    ParserState m_state = StateRoot;
    bool m_failed = false;
    JsonTree m_root;  // a partial tree goes with the parser
    JsonNode* m_container = nullptr;
    JsonNode* m_pendingKey = nullptr;
};

} // namespace

JsonTree jsonParse(const char* text)
{
    if (!text || !*text)
        return nullptr;
    Parser parser(text);
    return parser.run();
}
