#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlavo {

// Text that comes from other programs and files (session names and summaries, track titles, meeting
// titles, file names): shown as plain text, never long enough to stall layout, and unable to
// reorder what is shown beside it.
namespace OutsideText {

// Lengths in user-perceived characters where nothing else sets one: longer than any single line
// the panel can show, short enough that laying it out costs nothing.
inline constexpr std::size_t kNameLength = 120;
// A file name is at most 255 bytes on Linux; a longer one can only come from an edited settings file.
inline constexpr std::size_t kFileNameLength = 255;
inline constexpr std::size_t kPathLength = 1024;
// One character with hundreds of combining marks counts as one: code points are capped as well.
inline constexpr std::size_t kCodePointsPerCharacter = 4;

// Blanks and tabs: the Unicode space separators and the tab.
bool isBlank(char32_t c);
// The embedding, override and isolate controls (U+202A–U+202E, U+2066–U+2069).
bool isBidiControl(char32_t c);

// Where to cut UTF-16 text so that it keeps at most `characters` user-perceived characters and
// `codePoints` code points; nothing when the whole text fits. The work is bounded by `codePoints`,
// however long the text.
std::optional<std::size_t> cutOffset(std::u16string_view text, std::size_t characters,
                                     std::size_t codePoints);

// UTF-16 text as UTF-8 when it has at most `characters` user-perceived characters and
// kCodePointsPerCharacter times as many code points; otherwise its first `characters` − 1 of them
// (and one code point fewer than the cap), trimmed of blanks, followed by "…". A limit below 1
// counts as 1.
std::string fitted(std::u16string_view text, std::size_t characters);

// The text without bidi controls, invalid UTF-8 replaced by U+FFFD, within `characters`
// user-perceived characters and kCodePointsPerCharacter times as many code points; a text that
// was cut ends in "…". A limit below 1 counts as 1.
std::string capped(std::string_view text, std::size_t characters);

// `capped`, inside a first-strong isolate (U+2068 … U+2069): it takes its direction from its own
// first strong character and leaves the direction of what follows alone. Empty stays empty.
std::string isolated(std::string_view text, std::size_t characters);

} // namespace OutsideText

} // namespace orlavo
