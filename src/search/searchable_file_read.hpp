#pragma once

// Reading a file the text search may look at: only a regular file of at most kMaxSearchFileBytes,
// into a buffer a reader keeps from one file to the next.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::search {

// A reader's buffer. It grows to the largest file it has held and is never filled with zeros
// first: the read writes every byte that is then looked at. Filling it and copying it again as it
// grew cost a quarter of a search's time.
class ReadBuffer {
public:
    char* data() { return m_data.get(); }
    std::size_t capacity() const { return m_capacity; }

    // Room for at least `size` bytes, the first `keep` of them kept.
    void reserve(std::size_t size, std::size_t keep);

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
};

// The content of the regular file at `path` when it is at most kMaxSearchFileBytes long, read into
// `buffer`; nothing for anything else. Only regular files are opened, and never more than the
// limit plus one byte is read: a pipe or a device under a note's name neither blocks nor streams
// without end. `listed_regular` says the folder listing already called it a regular file, so it
// is not looked up before it is opened (what is opened is checked again all the same).
std::optional<std::string_view> read_searchable_file(const std::string& path, bool listed_regular,
                                                     ReadBuffer& buffer);

} // namespace ostrel::search
