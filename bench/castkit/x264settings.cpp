/*
 * Parses the option list x264 writes about itself into name and value pairs, and prints or
 * compares them. fromRecording() only finds the encoder's text in a file's first bytes and hands
 * it to fromText(), which does the parsing. The pairs keep their order and duplicates; only the
 * comparison sorts them by name.
 */
#include "x264settings.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

constexpr const char* kMarker = "options: ";
// The SEI is in the first key frame, after the stream's headers.
constexpr size_t kSearchedBytes = 4 * 1024 * 1024;

} // namespace

X264Settings X264Settings::fromText(const std::string& text)
{
    X264Settings settings;
    const size_t from = text.find(kMarker);
    if (from == std::string::npos)
        return settings;
    const size_t start = from + std::char_traits<char>::length(kMarker);
    size_t end = start;
    // The list ends at the first byte that is not printable ASCII, such as a line break or the
    // binary data after an SEI.
    while (end < text.size() && text[end] >= ' ' && text[end] < 0x7F)
        ++end;
    std::istringstream options(text.substr(start, end - start));
    for (std::string option; options >> option;) {
        // Split at the first equals sign: aq=1:1.00 gives aq and 1:1.00. An option without one
        // keeps its whole text as the name.
        const size_t equals = option.find('=');
        settings.m_options.emplace_back(option.substr(0, equals),
                                        equals == std::string::npos ? std::string() : option.substr(equals + 1));
    }
    return settings;
}

X264Settings X264Settings::fromRecording(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(kSearchedBytes, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // A short file leaves fewer bytes, and one that cannot be opened leaves none, which gives
    // empty settings.
    bytes.resize(size_t(in.gcount()));
    // Starting at the encoder's own text keeps a chance match of the marker in earlier bytes from
    // being parsed.
    const size_t core = bytes.find("x264 - core");
    return core == std::string::npos ? X264Settings() : fromText(bytes.substr(core));
}

std::string X264Settings::text() const
{
    std::string text;
    for (const auto& [name, value] : m_options)
        text += (text.empty() ? "" : " ") + name + "=" + value;
    return text;
}

std::string X264Settings::differencesFrom(const X264Settings& other) const
{
    std::map<std::string, std::pair<std::string, std::string>> both;
    for (const auto& [name, value] : m_options)
        both[name] = {value, "-"};
    for (const auto& [name, value] : other.m_options) {
        // ref=1 here against ref=3 bframes=2 there gives "bframes=-/2 ref=1/3".
        if (both.count(name))
            both[name].second = value;
        else
            both[name] = {"-", value};
    }
    std::string differences;
    for (const auto& [name, values] : both) {
        if (values.first != values.second)
            differences += (differences.empty() ? "" : " ") + name + "=" + values.first + "/" + values.second;
    }
    return differences;
}
