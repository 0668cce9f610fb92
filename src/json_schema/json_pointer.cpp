/*
 * Builds JSON pointers token by token and follows them back to a value. Escaping and splitting are
 * inverses, so a token added by append_pointer comes out of split_pointer unchanged.
 * resolve_pointer splits the whole pointer first and then walks down from the document, one level
 * per token. decode_fragment undoes only the percent escapes and leaves the "~" escapes to
 * split_pointer.
 */
#include "json_schema/json_pointer.hpp"

#include <charconv>

#include "util/percent_decode.hpp"

namespace ostrel::json_schema {

std::string escape_pointer_token(std::string_view token)
{
    std::string out;
    out.reserve(token.size());
    // A single pass over the input, so the "~" of a new escape is not escaped again: "a~/b"
    // becomes "a~0~1b".
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string append_pointer(std::string_view pointer, std::string_view token)
{
    std::string out(pointer);
    out += '/';
    out += escape_pointer_token(token);
    return out;
}

std::string append_pointer(std::string_view pointer, std::size_t index)
{
    return append_pointer(pointer, std::to_string(index));
}

Result<std::vector<std::string>> split_pointer(std::string_view pointer)
{
    std::vector<std::string> tokens;
    if (pointer.empty())
        return tokens;
    if (pointer.front() != '/')
        return fail("a JSON pointer must begin with \"/\": ", pointer);
    // What follows the last "/" is a token even when empty: "/" gives one empty token, "/a/" gives
    // "a" and "".
    std::size_t pos = 1;
    while (true) {
        std::size_t end = pointer.find('/', pos);
        std::string_view raw = pointer.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        std::string token;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '~') {
                token += raw[i];
                continue;
            }
            if (i + 1 >= raw.size() || (raw[i + 1] != '0' && raw[i + 1] != '1'))
                return fail("bad escape in JSON pointer: ", pointer);
            // Both characters of an escape are consumed together, so "~01" gives "~1" and not "/".
            token += raw[i + 1] == '0' ? '~' : '/';
            ++i;
        }
        tokens.push_back(std::move(token));
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return tokens;
}

namespace {

// An array index token: "0" or digits without a leading zero.
bool parse_index(const std::string& token, std::size_t& index)
{
    if (token.empty() || (token.size() > 1 && token.front() == '0'))
        return false;
    // from_chars reports an overflowing number as an error, and the end test refuses trailing text
    // as in "1x".
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), index);
    return error == std::errc() && end == token.data() + token.size();
}

} // namespace

const nlohmann::json* resolve_pointer(const nlohmann::json& document, std::string_view pointer)
{
    auto tokens = split_pointer(pointer);
    if (!tokens)
        return nullptr;
    const nlohmann::json* at = &document;
    for (const std::string& token : *tokens) {
        // The value reached so far decides how a token is read: "0" is a member name in an object
        // and an index in an array. The result points into document and is valid only as long as
        // that value is.
        if (at->is_object()) {
            auto found = at->find(token);
            if (found == at->end())
                return nullptr;
            at = &*found;
        } else if (at->is_array()) {
            std::size_t index = 0;
            if (!parse_index(token, index) || index >= at->size())
                return nullptr;
            at = &(*at)[index];
        } else {
            return nullptr;
        }
    }
    return at;
}

Result<std::string> decode_fragment(std::string_view fragment)
{
    auto decoded = percent_decode_strict(fragment);
    if (!decoded)
        return fail("bad percent escape in reference: #", fragment);
    return std::move(*decoded);
}

} // namespace ostrel::json_schema
