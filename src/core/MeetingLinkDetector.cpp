#include "core/MeetingLinkDetector.h"

#include <algorithm>
#include <cstddef>

namespace orlavo::MeetingLinkDetector {

namespace {

struct FoundLink {
    std::string url;
    // Lower case; empty when the link has no host we can compare (an IP literal, escapes).
    std::string host;
};

constexpr bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool isSchemeChar(char c) {
    return isAsciiLetter(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
}
constexpr bool isHostChar(char c) {
    return isAsciiLetter(c) || isDigit(c) || c == '-' || c == '.';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Indexed by the byte as unsigned char. No byte of 0x80 or above is set, so UTF-8 sequences are
// judged only by the checks after the table.
constexpr std::array<bool, 256> kEndsLink = [] {
    std::array<bool, 256> ends{};
    for (int c = 0; c <= 0x20; ++c) {
        ends[static_cast<std::size_t>(c)] = true;
    }
    ends[0x7f] = true;
    for (const char c : std::string_view("<>\"{}|\\^`")) {
        ends[static_cast<unsigned char>(c)] = true;
    }
    return ends;
}();

// Bytes that end a link: white space, controls and the characters a URL may not hold unescaped.
// The Unicode spaces matter because invitations often separate a link from the next word with them.
std::size_t separatorLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kEndsLink[c]) {
        return 1;
    }
    // Only these lead bytes begin a multi-byte separator; any other non-ASCII byte belongs to the
    // token.
    if (c != 0xC2 && c != 0xE2 && c != 0xE3 && c != 0xEF) {
        return 0;
    }
    // substr clamps at the end of the text, so a sequence cut short there fails the three-byte
    // checks and counts as token bytes.
    const std::string_view rest = text.substr(i, 3);
    if (rest.starts_with("\xC2\xA0") || rest.starts_with("\xC2\x85")) {
        return 2;
    }
    if (rest.size() == 3 && c == 0xE2 && static_cast<unsigned char>(rest[1]) == 0x80) {
        const auto third = static_cast<unsigned char>(rest[2]);
        if (third <= 0x8B || third == 0xA8 || third == 0xA9 || third == 0xAF) {
            return 3;
        }
    }
    if (rest == "\xE2\x81\x9F" || rest == "\xE3\x80\x80" || rest == "\xEF\xBB\xBF") {
        return 3;
    }
    return 0;
}

// Drops sentence punctuation after a link, and closing brackets that close nothing inside it.
std::string_view trimTrailing(std::string_view link) {
    auto opened = std::count(link.begin(), link.end(), '(');
    auto closed = std::count(link.begin(), link.end(), ')');
    auto openedSquare = std::count(link.begin(), link.end(), '[');
    auto closedSquare = std::count(link.begin(), link.end(), ']');
    while (!link.empty()) {
        const char last = link.back();
        if (last == ')' && opened < closed) {
            --closed;
        } else if (last == ']' && openedSquare < closedSquare) {
            --closedSquare;
        } else if (std::string_view(".,;:!?'*").find(last) == std::string_view::npos) {
            break;
        }
        link.remove_suffix(1);
    }
    return link;
}

// The lower-case host of "scheme://authority...", or "" when it is not a plain host name.
std::string hostOf(std::string_view url) {
    // Callers pass only text containing "://".
    const std::size_t start = url.find("://") + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    std::string_view authority = url.substr(start, end == std::string_view::npos ? url.npos : end - start);
    // The last '@' ends any user info.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // An empty port passes all_of, so "host:" still gives "host". A non-digit port, as in an IPv6
    // literal, gives "".
    if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (!std::all_of(port.begin(), port.end(), isDigit)) {
            return {};
        }
        authority = authority.substr(0, colon);
    }
    if (authority.empty() || !std::all_of(authority.begin(), authority.end(), isHostChar)) {
        return {};
    }
    std::string host(authority);
    std::transform(host.begin(), host.end(), host.begin(), lower);
    return host;
}

// A host name as people write it without a scheme: dotted labels ending in a word of letters.
bool looksLikeBareHost(std::string_view host) {
    if (host.empty() || !std::all_of(host.begin(), host.end(), isHostChar) || host.front() == '.' ||
        host.front() == '-' || host.find("..") != std::string_view::npos) {
        return false;
    }
    const std::size_t dot = host.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view top = host.substr(dot + 1);
    return top.size() >= 2 && std::all_of(top.begin(), top.end(), isAsciiLetter);
}

std::optional<FoundLink> linkInToken(std::string_view token) {
    if (token.find_first_of(".:") == std::string_view::npos) {
        return std::nullopt; // a plain word: every link holds a dot or a scheme's colon
    }
    if (const std::size_t marker = token.find("://"); marker != std::string_view::npos) {
        std::size_t schemeStart = marker;
        while (schemeStart > 0 && isSchemeChar(token[schemeStart - 1])) {
            --schemeStart;
        }
        const std::string_view scheme = token.substr(schemeStart, marker - schemeStart);
        if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https")) {
            // Another scheme's link: nothing inside it may be opened as a web link.
            return std::nullopt;
        }
        const std::string_view url = trimTrailing(token.substr(schemeStart));
        if (url.size() == marker - schemeStart + 3) {
            return std::nullopt;
        }
        return FoundLink{std::string(url), hostOf(url)};
    }

    // Leading openers and quotes are stripped only for bare hosts. In a scheme link they fall
    // before the scheme and are already excluded.
    while (!token.empty() && std::string_view("([{'*").find(token.front()) != std::string_view::npos) {
        token.remove_prefix(1);
    }
    const std::string_view text = trimTrailing(token);
    // The host is the part before the first '/', '?' or '#'.
    std::string_view host = text.substr(0, text.find_first_of("/?#"));
    if (host.find('@') != std::string_view::npos) {
        return std::nullopt; // a mail address
    }
    if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        // Only a port may follow a bare host; anything else is "mailto:", "tel:" and their kind.
        const std::string_view port = host.substr(colon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), isDigit)) {
            return std::nullopt;
        }
        host = host.substr(0, colon);
    }
    if (!looksLikeBareHost(host)) {
        return std::nullopt;
    }
    // The prefixed text keeps its path and query, and hostOf then reads the host back from it.
    std::string url = "https://" + std::string(text);
    return FoundLink{url, hostOf(url)};
}

// Links come back in the order they appear. A token producing no link is simply dropped.
std::vector<FoundLink> findLinks(std::string_view text) {
    std::vector<FoundLink> found;
    std::size_t i = 0;
    while (i < text.size()) {
        // Skips 1, 2 or 3 bytes, so a multi-byte separator is never split into token bytes.
        if (const std::size_t skip = separatorLength(text, i); skip > 0) {
            i += skip;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && separatorLength(text, i) == 0) {
            ++i;
        }
        if (auto link = linkInToken(text.substr(start, i - start))) {
            found.push_back(std::move(*link));
        }
    }
    return found;
}

// Matches the provider host exactly or as a subdomain ending at a dot: "a.example.com" matches
// "example.com", but "badexample.com" does not. Providers are tried in order and the first match
// names the result.
std::optional<std::string_view> providerFor(std::string_view host) {
    for (const MeetingProvider& provider : providers) {
        if (host == provider.host || (host.size() > provider.host.size() && host.ends_with(provider.host) &&
                                      host[host.size() - provider.host.size() - 1] == '.')) {
            return provider.name;
        }
    }
    return std::nullopt;
}

} // namespace

// Includes links whose host came out empty.
std::vector<std::string> links(std::string_view text) {
    std::vector<std::string> urls;
    for (FoundLink& link : findLinks(text)) {
        urls.push_back(std::move(link.url));
    }
    return urls;
}

// Null or empty texts are skipped. Links with an empty host can never match a provider, and
// nothing is returned when no link in any text matches.
std::optional<MeetingLink> detect(const std::vector<std::optional<std::string_view>>& texts) {
    for (const auto& text : texts) {
        if (!text || text->empty()) {
            continue;
        }
        for (FoundLink& link : findLinks(*text)) {
            if (link.host.empty()) {
                continue;
            }
            if (const auto provider = providerFor(link.host)) {
                return MeetingLink{std::move(link.url), std::string(*provider)};
            }
        }
    }
    return std::nullopt;
}

} // namespace orlavo::MeetingLinkDetector
