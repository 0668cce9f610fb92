/*
 * Lists, reads and saves the templates of one folder, turning files into summaries and bodies, and
 * edits back into file text. The file's modification time in milliseconds goes out with the body
 * and comes back as the token of a later save. A save takes the front matter from the file's
 * present text and the body from the edit, replaces the file, and then moves the new file's time
 * forward if it is not later than the replaced one. Nothing is kept between calls, so each call
 * works from the folder as it finds it.
 */
#include "doc_templates/library.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <system_error>

#include "doc_templates/files.hpp"
#include "doc_templates/front_matter.hpp"
#include "doc_templates/summary.hpp"
#include "filesystem/atomic_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::doc_templates {

namespace {

auto logger() { return log::get(std::string(kLogTarget)); }

// The parsed body is a view into `text`, so it is copied into a string that the result owns. A
// save passes the text it has just written and needs no second read.
DocTemplate template_of(std::string_view id, const std::filesystem::path& path, std::string_view text,
                        std::optional<UtcTime> modified)
{
    return DocTemplate{build_template_summary(id, path, text), std::string(parse_template_text(text).body),
                       to_unix_millis(modified)};
}

// A conflict is recognised by the words "changed on disk" in the error's message, so rewording
// that message at its source would turn a conflict into the general save failure. The caller gets
// one of two fixed messages; the detailed error goes to the log.
Error save_failure_message(const std::filesystem::path& path, const Error& error)
{
    logger()->warn("doc_templates: save {}: {}", path.string(), error.message());
    if (error.message().find("changed on disk") != std::string::npos)
        return Error(std::string(kChangedOnDiskMessage));
    return Error(std::string(kCouldNotSaveMessage));
}

// Two writes within one tick of the file clock can leave the same whole millisecond, which would
// let a page holding the replaced version's time save over this one. The new file's time is moved
// to the first millisecond after the replaced one, so every earlier token stays refused.
void advance_past_replaced_time(const std::filesystem::path& path, UtcTime replaced)
{
    const auto replaced_ms = to_unix_millis(replaced);
    const auto written_ms = to_unix_millis(file_modified_time(path));
    // With either time unknown there is nothing to compare. A written time below the replaced one,
    // as after the clock was set back, is moved forward as well.
    if (!replaced_ms || !written_ms || *written_ms > *replaced_ms)
        return;
    // A replaced time of 1700000000999 gives 1700000001000, which splits into 1700000001 seconds
    // and 0 nanoseconds.
    const std::uint64_t next_ms = *replaced_ms + 1;
    struct timespec times[2] {};
    // UTIME_OMIT leaves the access time as it is; the zeroed entry would otherwise set it to 1970.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(next_ms / 1000);
    times[1].tv_nsec = static_cast<long>((next_ms % 1000) * 1'000'000);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        logger()->warn("doc_templates: save {}: cannot set the modification time: {}", path.string(), os_error_text(errno));
}

} // namespace

nlohmann::ordered_json to_json(const DocTemplate& entry)
{
    nlohmann::ordered_json json = to_json(entry.summary);
    json["body"] = entry.body;
    // An unknown time becomes null, so the key is present either way.
    json["modified_ms"] = entry.modified_ms ? nlohmann::ordered_json(*entry.modified_ms) : nlohmann::ordered_json();
    return json;
}

Result<std::vector<DocTemplateSummary>> list_templates(const std::filesystem::path& folder)
{
    std::vector<DocTemplateSummary> summaries;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error == std::errc::no_such_file_or_directory)
        return summaries;
    if (error) {
        logger()->warn("doc_templates: cannot list {}: {}", folder.string(), os_error_text(error));
        return fail(kLibraryUnavailableMessage);
    }
    // The folder is listed once here and that listing answers every entry's "is it listed" test.
    std::vector<std::string> ids;
    for (auto entry = entries; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error)
            break;
        ids.push_back(entry->path().filename().string());
    }
    const std::set<std::string> names(ids.begin(), ids.end());
    auto canonical_folder = canonicalize_path(folder);
    if (!canonical_folder)
        return summaries;
    for (const std::string& id : ids) {
        // File names are raw bytes on disk, while the id ends up in JSON, where nlohmann's dump
        // throws by default on invalid UTF-8.
        if (!utf8::is_valid(id))
            continue;
        auto path = resolve_listed_template_path(folder, *canonical_folder, names, id);
        if (!path)
            continue;
        auto text = read_template_text(*path);
        if (!text)
            continue;
        summaries.push_back(build_template_summary(id, *path, *text));
    }

    // Each name is lower-cased once, paired with its index, instead of in every comparison. The
    // comparator reads ids through `summaries`, so the summaries may be moved out only after the
    // sort has finished.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(summaries.size());
    for (std::size_t summary_idx = 0; summary_idx < summaries.size(); ++summary_idx)
        keys.emplace_back(unicode_lowercase(summaries[summary_idx].name), summary_idx);
    std::stable_sort(keys.begin(), keys.end(), [&summaries](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return summaries[a.second].id < summaries[b.second].id;
    });
    std::vector<DocTemplateSummary> sorted;
    sorted.reserve(summaries.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(summaries[key.second]));
    return sorted;
}

Result<DocTemplate> get_template(const std::filesystem::path& folder, std::string_view id)
{
    const auto path = OSTREL_TRY(resolve_template_path(folder, id));
    // The time is taken before the text. If the file changes in between, the caller holds new text
    // with an old token and its save is refused; the other order could pair old text with the new
    // time and let that save overwrite the change.
    const auto modified = file_modified_time(path);
    const auto text = OSTREL_TRY(read_template_text(path));
    return template_of(id, path, text, modified);
}

Result<DocTemplate> save_template(const std::filesystem::path& folder, std::string_view id,
                                  const TemplateUpdate& update, std::optional<std::uint64_t> expected_modified_ms)
{
    const auto path = OSTREL_TRY(resolve_template_path(folder, id));
    const auto name = OSTREL_TRY(validate_template_name(update.name));
    const auto description = OSTREL_TRY(validate_template_description(update.description));

    const auto modified = file_modified_time(path);
    // Without a token this check is skipped. With one, a file whose time is unknown is refused
    // too, because an empty optional differs from a set one.
    if (expected_modified_ms && to_unix_millis(modified) != expected_modified_ms)
        return fail(kChangedOnDiskMessage);

    const auto old_text = OSTREL_TRY(read_template_text(path));
    ParsedTemplateText parsed = parse_template_text(old_text);
    if (parsed.front_matter.state == FrontMatterState::Unreadable)
        return fail(kUnreadablePropertiesMessage);
    MappingEdit front_matter = std::move(parsed.front_matter.mapping);
    if (parse_template_block(front_matter).builtin)
        return fail("This is a built-in template and can't be changed. Duplicate it to make your own.");

    MappingEdit block = ensure_template_block(front_matter);
    set_optional_text(block, "name", name);
    set_optional_text(block, "description", description);
    // An edit without an output leaves the stored value alone, whereas a missing description
    // removes its key. For a playbook the edit's output is ignored.
    if (!is_playbook_file(id) && update.output)
        set_optional_text(block, "output", std::string(serialize_template_output(*update.output)));
    store_template_block(front_matter, block);

    const auto text = OSTREL_TRY(compose_template_text(front_matter, update.body));
    // The limit applies to the composed text, so the front matter counts as well as the body.
    OSTREL_TRY_VOID(check_template_size(text.size()));
    if (auto replaced = replace_file_atomically(path, text, modified); !replaced)
        return fail(save_failure_message(path, replaced.error()));
    if (modified)
        advance_past_replaced_time(path, *modified);
    // The time is read again after it may have been moved, so that the token returned matches the
    // file and the page's next save is accepted.
    return template_of(id, path, text, file_modified_time(path));
}

} // namespace ostrel::doc_templates
