/*
 * Draws new document ids and finds the id a document already carries. The lookups by path and by
 * bytes make the same decisions and must change together: content shorter than the limit is
 * decoded with bad bytes replaced, while longer content must open with a fence and be valid UTF-8
 * throughout. The text then goes through fence splitting and YAML parsing to frontmatter_id_of,
 * and a failure on the way gives no id, not an error.
 */
#include "filesystem/document_id.hpp"

#include <array>

#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "util/random_bytes.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/yaml/yaml_parse.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel {

namespace {

std::optional<std::string> id_from_document_text(std::string_view text)
{
    auto split = split_frontmatter(trim_start_white_space(text));
    if (!split)
        return std::nullopt;
    return frontmatter_id_from_yaml(trim_white_space(split->yaml));
}

} // namespace

std::string generate_document_id()
{
    std::array<unsigned char, 6> bytes{};
    fill_random_bytes(bytes);
    constexpr char kHex[] = "0123456789abcdef";
    std::string id(kDocumentIdPrefix);
    for (unsigned char byte : bytes) {
        id += kHex[byte >> 4];
        id += kHex[byte & 0x0F];
    }
    return id;
}

bool is_valid_document_id(std::string_view text)
{
    // 16 is the four characters of the prefix plus 12 digits.
    if (text.size() != 16 || !text.starts_with(kDocumentIdPrefix))
        return false;
    for (char c : text.substr(kDocumentIdPrefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::optional<std::string> frontmatter_id_from_yaml(std::string_view yaml_text)
{
    auto root = yaml::parse(yaml_text);
    if (!root)
        return std::nullopt;
    return frontmatter_id_of(*root);
}

std::optional<std::string> frontmatter_id_of(const yaml::Node& root)
{
    if (!root.is_mapping())
        return std::nullopt;
    const yaml::Node* value = root.find("id");
    if (!value || !value->is_scalar())
        return std::nullopt;
    auto meaning = yaml::resolve(*value);
    // The resolved type decides, not the spelling: a plain 123 is a number and gives no id.
    if (!meaning || meaning->type != yaml::ScalarType::String || value->text().empty())
        return std::nullopt;
    return value->text();
}

std::optional<std::string> document_id_from_bytes(std::string_view bytes)
{
    // Strictly less, because a prefix of exactly the limit cannot show whether more follows.
    const bool whole = bytes.size() < kDocumentIdReadLimit;
    const std::string text = utf8::to_valid_lossy(bytes.substr(0, kDocumentIdReadLimit));
    if (whole)
        return id_from_document_text(text);
    if (!trim_start_white_space(text).starts_with("---") || !utf8::is_valid(bytes))
        return std::nullopt;
    // Passes the full bytes, since `text` holds only the decoded head and may end inside the front
    // matter.
    return id_from_document_text(bytes);
}

std::optional<std::string> read_document_id_from_file(const std::filesystem::path& path)
{
    auto head = read_file_prefix(path, kDocumentIdReadLimit);
    if (!head)
        return std::nullopt;
    // The byte count tells whether the file was read whole; the decoded text can be longer than
    // the bytes (each bad byte becomes a three-byte U+FFFD).
    const bool whole = head->size() < kDocumentIdReadLimit;
    const std::string text = utf8::to_valid_lossy(*head);
    if (whole)
        return id_from_document_text(text);
    // Testing the head first spares long files without front matter the second, complete read.
    if (!trim_start_white_space(text).starts_with("---"))
        return std::nullopt;
    auto all = read_file_bytes(path);
    if (!all || !utf8::is_valid(*all))
        return std::nullopt;
    return id_from_document_text(*all);
}

} // namespace ostrel
