#include "hub/hub_reference.hpp"

#include <algorithm>

namespace ostrel::hub {

namespace {

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool made_of(std::string_view text, std::string_view punctuation)
{
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return is_ascii_alnum(c) || punctuation.find(c) != std::string_view::npos; });
}

bool ends_with_gguf(std::string_view text)
{
    constexpr std::string_view kSuffix = ".gguf";
    if (text.size() < kSuffix.size())
        return false;
    const auto tail = text.substr(text.size() - kSuffix.size());
    return std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

} // namespace

bool is_valid_repo_id(std::string_view text)
{
    const auto slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    const auto owner = text.substr(0, slash);
    const auto name = text.substr(slash + 1);
    auto good_part = [](std::string_view part) { return !part.empty() && part.front() != '.' && made_of(part, "-._"); };
    return good_part(owner) && good_part(name);
}

bool is_valid_revision(std::string_view text)
{
    return !text.empty() && text.find("..") == std::string_view::npos && made_of(text, "-./_");
}

bool is_valid_gguf_path(std::string_view text)
{
    return !text.empty() && text.front() != '/' && text.find("..") == std::string_view::npos && ends_with_gguf(text) &&
           made_of(text, "-./_");
}

Result<void> check_hub_reference(std::string_view repo, std::string_view revision, std::optional<std::string_view> file)
{
    if (!is_valid_repo_id(repo))
        return fail("invalid repo id: ", repo);
    if (!is_valid_revision(revision))
        return fail("invalid revision: ", revision);
    if (file && !is_valid_gguf_path(*file))
        return fail("invalid GGUF filename: ", *file);
    return ok();
}

} // namespace ostrel::hub
