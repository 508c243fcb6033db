/*
 * Strips or masks the secret parts of URLs and text by plain string scanning, without decoding or
 * validating anything. A URL is split into scheme, authority and path, and joined again without
 * the parts left out on the way. Free text is searched for "://" and each URL found takes the
 * stream form, which also masks what follows the first path segment.
 */
#include "logredaction.h"

#include <cctype>

namespace {

constexpr std::string_view kMask = "***";

bool isSchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool endsUrl(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' || c == '>' ||
           c == '\0';
}

// Views into the caller's URL, so they hold only as long as that text does.
struct UrlParts {
    std::string_view scheme;     // without "://"
    std::string_view authority;  // host[:port], user info removed
    std::string_view path;       // from the first "/", query and fragment removed
};

UrlParts splitUrl(std::string_view url)
{
    UrlParts parts;
    const size_t schemeEnd = url.find("://");
    std::string_view rest = url;
    if (schemeEnd != std::string_view::npos) {
        parts.scheme = url.substr(0, schemeEnd);
        rest = url.substr(schemeEnd + 3);
    }
    // Cut before the path and user info are looked for, so a "/" or "@" inside a query is not
    // mistaken for either.
    const size_t cut = rest.find_first_of("?#");
    if (cut != std::string_view::npos)
        rest = rest.substr(0, cut);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // The last "@" counts: "user:p@ss@host" leaves "host", not "ss@host".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority = authority.substr(at + 1);
    parts.authority = authority;
    if (slash != std::string_view::npos)
        parts.path = rest.substr(slash);
    return parts;
}

std::string join(const UrlParts& parts, std::string_view path)
{
    std::string out;
    if (!parts.scheme.empty()) {
        out.append(parts.scheme);
        out.append("://");
    }
    out.append(parts.authority);
    out.append(path);
    return out;
}

} // namespace

std::string redactUrl(std::string_view url)
{
    const UrlParts parts = splitUrl(url);
    return join(parts, parts.path);
}

std::string redactStreamUrl(std::string_view url)
{
    const UrlParts parts = splitUrl(url);
    std::string_view path = parts.path;
    // The search starts behind the leading slash. In "/live/KEY" it finds index 5, so "/live/" is
    // kept and the mask follows; "/live" has no second slash and stays whole.
    const size_t second = path.size() > 1 ? path.find('/', 1) : std::string_view::npos;
    if (second == std::string_view::npos)
        return join(parts, path);
    std::string kept(path.substr(0, second + 1));
    if (second + 1 < path.size())
        kept.append(kMask);
    return join(parts, kept);
}

std::string redactUrlsInText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t mark = text.find("://", pos);
        if (mark == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        // Walks back over the scheme, but never before pos, where text already copied ends.
        size_t start = mark;
        while (start > pos && isSchemeChar(text[start - 1]))
            --start;
        size_t end = mark + 3;
        while (end < text.size() && !endsUrl(text[end]))
            ++end;
        out.append(text.substr(pos, start - pos));
        out.append(redactStreamUrl(text.substr(start, end - start)));
        pos = end;
    }
    return out;
}

void maskSecret(std::string& text, std::string_view secret)
{
    // An empty string matches at every position, so the loop below would insert masks without end.
    if (secret.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(secret, pos)) != std::string::npos) {
        text.replace(pos, secret.size(), kMask);
        // Resumes behind the mask, so a secret such as "*" cannot match inside it again.
        pos += kMask.size();
    }
}
