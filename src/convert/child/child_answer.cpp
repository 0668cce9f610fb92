/*
 * Writes a conversion's outcome as a flat run of bytes and parses it back. No field carries a
 * name, so the writers and the reader agree through order alone and must be changed together. The
 * writers hand each piece to the sink as they go and stop at the first failure; reading moves one
 * AnswerReader forward and checks each length against the bytes left.
 */
#include "convert/child/child_answer.hpp"

#include <array>

namespace ostrel::convert {

namespace {

bool write_count(std::uint64_t value, AnswerSink sink)
{
    // Lowest byte first by shifting, so the host's byte order plays no part: 258 is written as 2,
    // 1 and six zeros.
    std::array<char, 8> bytes{};
    for (std::size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>((value >> (8 * index)) & 0xFF);
    return sink(std::string_view(bytes.data(), bytes.size()));
}

bool write_field(std::string_view field, AnswerSink sink)
{
    // An empty field still calls the sink with an empty view, which must answer true for the
    // writing to go on.
    return write_count(field.size(), sink) && sink(field);
}

// A cursor over bytes it does not own: they must outlive the reader, but the fields it returns are
// copies.
class AnswerReader {
public:
    explicit AnswerReader(std::string_view bytes) : m_rest(bytes) {}

    Result<std::uint64_t> count()
    {
        if (m_rest.size() < 8)
            return fail("the answer ends inside a length");
        std::uint64_t value = 0;
        // The cast to unsigned char matters where char is signed: 0xFF would otherwise widen to
        // all ones and overwrite the higher bytes.
        for (std::size_t index = 0; index < 8; ++index)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_rest[index])) << (8 * index);
        m_rest.remove_prefix(8);
        return value;
    }

    Result<std::string> field()
    {
        const std::uint64_t size = OSTREL_TRY(count());
        // Without this test substr would quietly shorten the field and remove_prefix would run
        // past the end.
        if (size > m_rest.size())
            return fail("the answer ends inside a field");
        std::string value(m_rest.substr(0, size));
        m_rest.remove_prefix(size);
        return value;
    }

    // A count of fields that follow, each at least 8 bytes long, so a false count cannot reserve memory.
    Result<std::uint64_t> field_count()
    {
        const std::uint64_t value = OSTREL_TRY(count());
        // With 24 bytes left a count of 3 passes and 4 fails. A picture takes two fields, so a
        // count too high for pictures can pass here and is caught by field().
        if (value > m_rest.size() / 8)
            return fail("the answer's count is larger than its fields");
        return value;
    }

    bool done() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

Result<ConversionResult> read_markdown(AnswerReader& reader)
{
    ConversionResult result;
    result.title = OSTREL_TRY(reader.field());
    result.markdown = OSTREL_TRY(reader.field());
    result.source_format = OSTREL_TRY(reader.field());
    result.source_path = OSTREL_TRY(reader.field());
    const std::uint64_t warnings = OSTREL_TRY(reader.field_count());
    for (std::uint64_t index = 0; index < warnings; ++index)
        result.warnings.push_back(OSTREL_TRY(reader.field()));
    const std::uint64_t images = OSTREL_TRY(reader.field_count());
    for (std::uint64_t index = 0; index < images; ++index) {
        ImageAsset asset;
        asset.name = OSTREL_TRY(reader.field());
        asset.bytes = OSTREL_TRY(reader.field());
        result.images.push_back(std::move(asset));
    }
    return result;
}

} // namespace

// On false, part of the answer may already be out. The reader refuses such a stump wherever it was
// cut, because each length or count promises what follows.
bool write_markdown_answer(const ConversionResult& result, AnswerSink sink)
{
    if (!sink("M") || !write_field(result.title, sink) || !write_field(result.markdown, sink) ||
        !write_field(result.source_format, sink) || !write_field(result.source_path, sink) ||
        !write_count(result.warnings.size(), sink))
        return false;
    for (const std::string& warning : result.warnings)
        if (!write_field(warning, sink))
            return false;
    if (!write_count(result.images.size(), sink))
        return false;
    for (const ImageAsset& image : result.images)
        if (!write_field(image.name, sink) || !write_field(image.bytes, sink))
            return false;
    return true;
}

bool write_preview_answer(std::string_view html, AnswerSink sink)
{
    return sink("H") && write_field(html, sink);
}

bool write_refusal_answer(std::string_view message, AnswerSink sink)
{
    return sink("E") && write_field(message, sink);
}

// A refusal is a successful read holding a RefusalAnswer; failure means the bytes themselves are
// malformed, so callers can tell the two apart.
Result<ChildAnswer> read_child_answer(std::string_view bytes)
{
    if (bytes.empty())
        return fail("the converter gave no answer");
    const char kind = bytes.front();
    AnswerReader reader(bytes.substr(1));
    ChildAnswer answer;
    if (kind == 'M')
        answer = OSTREL_TRY(read_markdown(reader));
    else if (kind == 'H')
        answer = PreviewAnswer{OSTREL_TRY(reader.field())};
    else if (kind == 'E')
        answer = RefusalAnswer{OSTREL_TRY(reader.field())};
    else
        return fail("the converter's answer is of no known kind");
    // Stray output after a complete answer makes the whole answer fail.
    if (!reader.done())
        return fail("the converter's answer has bytes after its end");
    return answer;
}

} // namespace ostrel::convert
