/*
 * One pass over NUL-terminated text builds the JSON tree without recursion: a state says which
 * tokens may come next, and the parent links of the current container take the place of a stack.
 * The run loop skips whitespace and hands the first byte of each token to the step function, which
 * opens or closes a container or reads a key, string, number or literal. Whatever handles the
 * token attaches its node, moves the position past it and sets the next state. The first failure
 * ends the loop, and a partial tree is freed along with the parser object.
 */
#include "jsonparser.h"

#include "hexdigits.h"

#include <cstdarg>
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

// The four JSON whitespace characters only. Unlike isspace, this refuses vertical tab and form
// feed and does not depend on the locale.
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
    // The text is borrowed, so it must outlive the parser and end in a NUL, which is what stops
    // the scans. Reading it as unsigned bytes keeps bytes from 0x80 up from comparing as less than
    // 0x20 in scanString.
    Parser(const char* text, std::string* error) : m_text(reinterpret_cast<const unsigned char*>(text)), m_error(error)
    {
    }

    // The tree, once the document is complete and nothing failed.
    JsonTree run()
    {
        for (;;) {
            const unsigned char c = m_text[m_pos];
            if (c == '\0') {
                if (m_state == StateDone && !m_failed)
                    return std::move(m_root);
                endsEarly();
                return nullptr;
            }
            // Lines are counted only here, which is enough because a raw line break inside a
            // string is refused and no other token can hold one. In CR LF the CR is passed over
            // and the LF counts; the look past a CR reaches the terminator at most.
            if (isWhitespace(c)) {
                // CR LF, LF and a lone CR each end one line.
                if (c == '\n' || (c == '\r' && m_text[m_pos + 1] != '\n'))
                    ++m_line;
                ++m_pos;
                continue;
            }
            // A successful step has moved m_pos forward by at least one byte, so the loop ends.
            if (!step(c))
                return nullptr;
        }
    }

private:
    // The first reason only: a failure ends the parse.
    void explain(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!m_error || !m_error->empty())
            return;
        char line[160];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        *m_error = line;
    }

    // Tree nodes that could not be made.
    bool fail()
    {
        explain("no memory for the tree at byte %zu", m_pos);
        m_failed = true;
        return false;
    }

    // `at`: where the text ends, when that is not at m_pos.
    bool endsEarly(size_t at = 0)
    {
        // Zero can stand for "not given" because the offsets passed in lie past the root's opening
        // bracket, so they are at least 1.
        explain("the text ends at byte %zu, line %zd, before the document does (state %d)", at ? at : m_pos,
                static_cast<ssize_t>(m_line), static_cast<int>(m_state));
        m_failed = true;
        return false;
    }

    // `at`: the offending byte, when it is not the one at m_pos.
    bool unexpected(size_t at = 0)
    {
        if (m_error) {
            const size_t where = at ? at : m_pos;
            const unsigned char c = m_text[where];
            // Both formats take the same four arguments, so one list serves either. Printable
            // ASCII is shown as a character, anything else as hex, which keeps control bytes out
            // of the message.
            explain(c >= 0x20 && c < 0x7F ? "unexpected '%c' at byte %zu, line %zd (state %d)"
                                          : "unexpected byte 0x%02x at byte %zu, line %zd (state %d)",
                    c, where, static_cast<ssize_t>(m_line), static_cast<int>(m_state));
        } else {
            // Without an error string only this kind of failure is printed; an early end or a lack
            // of memory then just yields no tree.
            std::fprintf(stderr, "JSON: state %d: defaulted at line %zd\n", static_cast<int>(m_state),
                         static_cast<ssize_t>(m_line));
        }
        m_failed = true;
        return false;
    }

    // Handles the token that starts with `c`, the byte at m_pos, which is neither whitespace nor
    // NUL. False means the failure is already recorded and the parse must stop.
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
            // A "}" is accepted only directly after "{". After a comma the state is
            // StateObjectKey, so {"a":1,} fails at the brace.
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
            // Both array states share this test, so [] gives no children and [1,] gives one.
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
        // Takes ownership of `value` and frees it when it cannot be attached. A null stands for a
        // failed allocation, so callers can pass the result of jsonNodeCreate unchecked.
        if (!value)
            return fail();
        // m_pendingKey may still name a key of a nested object that has closed, but a new key is
        // read before the next value in an object, so the stale one is not used here.
        JsonNode* parent = m_container->kind == JsonKindObject ? m_pendingKey : m_container;
        if (!jsonNodeAppendChild(parent, value)) {
            jsonNodeFree(value);
            return fail();
        }
        return true;
    }

    // Chooses by the container that holds the finished value, so m_container must already be the
    // outer one when a nested container has just closed.
    void afterValue()
    {
        m_state = m_container->kind == JsonKindObject ? StateObjectCommaOrClose : StateArrayCommaOrClose;
    }

    bool openContainer(unsigned char c)
    {
        JsonNode* node = jsonNodeCreate(c == '{' ? JsonKindObject : JsonKindArray, nullptr, 0);
        if (!node)
            return fail();
        // The node is attached while m_container is still the outer container, because attachValue
        // finds the parent through it. Only the root arrives with no container set.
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

    // The bracket needs no check against the container: the state follows the container's kind, so
    // "}" gets here only for an object and "]" only for an array.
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
            // m_pos still stands on the opening quote, so the place of the failure is passed on
            // explicitly. Bytes from 0x80 up are accepted and kept as they are.
            if (c == '\0' || c < 0x20)
                return c == '\0' ? endsEarly(pos) : unexpected(pos);
            if (c == '"')
                break;
            if (c == '\\') {
                const unsigned char e = m_text[pos + 1];
                if (e == 'u') {
                    // The four digits stand at offsets 2 to 5 from the backslash. The terminator
                    // is not a hex digit, so the loop stops there and does not read past the text.
                    for (size_t i = 2; i < 6; ++i) {
                        if (!isHexDigit(m_text[pos + i]))
                            return m_text[pos + i] == '\0' ? endsEarly(pos + i) : unexpected(pos + i);
                    }
                    pos += 6;
                    continue;
                }
                // The zero test comes first because strchr would find the terminator of its own
                // list and accept a NUL as an escape.
                if (!e || !std::strchr("\"/\\bfnrt", e))
                    return e == '\0' ? endsEarly(pos + 1) : unexpected(pos + 1);
                pos += 2;
                continue;
            }
            ++pos;
        }
        // Escapes count as written: a, backslash, n between the quotes gives length 3, not 2.
        length = pos - begin;
        m_pos = pos + 1;
        return true;
    }

    // The key joins the object before its value is known; the colon and value states then make
    // sure that a value follows.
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

    // Checks the number's form but does not convert it, so the node keeps the digits as written,
    // with no rounding and no range limit.
    bool readNumber()
    {
        const size_t begin = m_pos;
        size_t pos = m_pos;
        if (m_text[pos] == '-')
            ++pos;
        // A leading zero stands alone: in 012 the scan stops after the 0, and the end check below
        // rejects the 1.
        if (m_text[pos] == '0') {
            ++pos;
        } else if (isDigit(m_text[pos])) {
            while (isDigit(m_text[pos]))
                ++pos;
        } else {
            return m_text[pos] ? unexpected(pos) : endsEarly(pos);
        }
        if (m_text[pos] == '.') {
            ++pos;
            if (!isDigit(m_text[pos]))
                return m_text[pos] ? unexpected(pos) : endsEarly(pos);
            while (isDigit(m_text[pos]))
                ++pos;
        }
        if (m_text[pos] == 'e' || m_text[pos] == 'E') {
            ++pos;
            if (m_text[pos] == '+' || m_text[pos] == '-')
                ++pos;
            if (!isDigit(m_text[pos]))
                return m_text[pos] ? unexpected(pos) : endsEarly(pos);
            while (isDigit(m_text[pos]))
                ++pos;
        }
        // The number must end at whitespace, a comma or a closing bracket, so 12x fails at the x.
        // A NUL passes here because run() then reports the early end.
        const unsigned char end = m_text[pos];
        if (end != '\0' && !isWhitespace(end) && end != ',' && end != ']' && end != '}')
            return unexpected(pos);
        if (!attachValue(jsonNodeCreate(JsonKindNumber, reinterpret_cast<const char*>(m_text + begin), pos - begin)))
            return false;
        m_pos = pos;
        afterValue();
        return true;
    }

    // A mismatch is reported at the exact byte, so trux fails at the x. Extra letters, as in
    // truex, are refused by the next step, which expects a comma or a closing bracket.
    bool readLiteral(const char* word, JsonKind kind)
    {
        const size_t length = std::strlen(word);
        for (size_t i = 0; i < length; ++i) {
            if (m_text[m_pos + i] != static_cast<unsigned char>(word[i]))
                return m_text[m_pos + i] ? unexpected(m_pos + i) : endsEarly(m_pos + i);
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
            // scanString has already moved m_pos past the closing quote, so only the state is left
            // to set.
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
    // Innermost open container, a node inside the tree that m_root owns; null until the root is
    // opened.
    JsonNode* m_container = nullptr;
    JsonNode* m_pendingKey = nullptr;
    std::string* m_error;
};

} // namespace

JsonTree jsonParse(const char* text, std::string* error)
{
    if (error)
        error->clear();
    // Text of nothing but whitespace passes this test and fails in the parser as an early end in
    // state 0.
    if (!text || !*text) {
        if (error)
            *error = "the text is empty";
        return nullptr;
    }
    Parser parser(text, error);
    return parser.run();
}
