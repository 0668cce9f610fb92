#pragma once

// Finding an ASCII needle in any bytes with ASCII capitals taken as lower case, without writing a
// lowered copy: the scan the text search spends most of its time in.

#include <cstddef>
#include <optional>
#include <string_view>

namespace ostrel::search {

class CaselessFinder {
public:
    // `needle` must be non-empty, ASCII and already lower-cased; both views must outlive the
    // finder.
    CaselessFinder(std::string_view text, std::string_view needle) : m_text(text), m_needle(needle) {}

    // The first offset at or after `from` where the text, its ASCII capitals lowered, holds the
    // needle. Bytes of 0x80 and above match no needle byte.
    std::optional<std::size_t> find(std::size_t from);

    // True when a search that found nothing passed a byte of 0x80 or above on its way to the end.
    // Once a search found nothing from 0 without one, the text is all ASCII.
    bool saw_other_bytes() const { return m_saw_other_bytes; }

private:
    std::string_view m_text;
    std::string_view m_needle;
    bool m_saw_other_bytes = false;
};

} // namespace ostrel::search
