/*
 * Keeps the user's prompt changes in a small YAML file laid over the built-in prompts.
 * read_prompt_overlay sorts the file into one of four states and changes nothing on disk;
 * load_prompts parses the built-in set and applies the overlay only in state Ok.
 * write_prompt_overlay classifies the current file again, moves an invalid or legacy one aside,
 * and then either removes the overlay or replaces it through a temporary file. Reading and writing
 * share the same field tables, so both sides keep one format.
 */
#include "prompts/prompt_overlay.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"
#include "util/yaml/yaml_emit.hpp"
#include "util/yaml/yaml_file.hpp"
#include "util/yaml/yaml_parse.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel::prompts {

const std::string_view kOverlayHeader =
    "# Ostrel system prompts - USER OVERLAY.\n"
    "#\n"
    "# This file holds ONLY the prompts you customized (edit them in\n"
    "# Settings \xE2\x86\x92 Prompts). Every other prompt comes from the app's built-in\n"
    "# defaults, which update automatically with each release.\n"
    "# To return to the defaults use Settings \xE2\x86\x92 Prompts \xE2\x86\x92 Reset / Restore\n"
    "# all defaults (removing entries here works too, after an app restart).\n"
    "\n";

namespace {

auto logger() { return log::get("ostrel_lib::prompts"); }

using yaml::Cursor;

// An entry's texts are written only when set.
constexpr Field<PromptOverlayEntry, Cursor> k_entry_fields[] = {
    member<Cursor, &PromptOverlayEntry::system>("system"),
    member<Cursor, &PromptOverlayEntry::user>("user"),
};

Result<PromptOverlayEntry> read_entry(const Cursor& at)
{
    // A name with nothing after it is an entry without texts. It overrides nothing, yet
    // load_prompts still lists the name as customized.
    if (at.is_null())
        return PromptOverlayEntry{};
    return yaml::read_record(at, "struct PromptOverlayEntry", k_entry_fields);
}

// The version is read for its type and not kept; the file is always written as version 1.
Result<void> read_version(const Cursor& value, PromptOverlay&)
{
    // A version of the wrong type fails the read, which makes the whole overlay Invalid.
    OSTREL_TRY(value.read_optional(&Cursor::read_u32));
    return ok();
}

std::optional<yaml::Node> write_version(const PromptOverlay&) { return yaml::plain("1"); }

// A prompt named twice is refused at its second key.
Result<void> read_prompts(const Cursor& value, PromptOverlay& overlay)
{
    auto prompts = OSTREL_TRY(value.read_map(decode::kMap));
    while (auto entry = OSTREL_TRY(prompts.next())) {
        // Tested before the insert because emplace would silently keep the first entry and drop
        // the second.
        if (overlay.contains(entry->key))
            return fail(prompts.cursor().error_at(entry->key_mark, decode::duplicate_field(entry->key)));
        overlay.emplace(entry->key, OSTREL_TRY(read_entry(entry->value)));
    }
    return ok();
}

std::optional<yaml::Node> write_prompts(const PromptOverlay& overlay)
{
    std::vector<yaml::Entry> prompts;
    // Each name is written as a quoted scalar, so it reads back as a string whatever it contains.
    for (const auto& [name, entry] : overlay)
        prompts.push_back({yaml::Node::scalar(name, yaml::ScalarStyle::SingleQuoted), yaml::write_fields(entry, k_entry_fields)});
    return yaml::Node::mapping(std::move(prompts));
}

constexpr Field<PromptOverlay, Cursor> k_overlay_fields[] = {
    {"version", read_version, write_version},
    {"prompts", read_prompts, write_prompts, Presence::Required},
};

Result<PromptOverlay> read_overlay_config(const Cursor& at)
{
    return yaml::read_record(at, "struct PromptOverlayConfig", k_overlay_fields);
}

// A full copy of the prompts from an older build: an entry of `prompts` with a `description` or
// a `language`.
bool is_legacy_copy(const yaml::Node& root)
{
    const auto* prompts = root.find("prompts");
    if (!prompts || !prompts->is_mapping())
        return false;
    // One such entry is enough. Files written here can't match, because k_entry_fields holds only
    // `system` and `user`.
    for (const auto& entry : prompts->entries())
        if (entry.value.is_mapping() && (entry.value.find("description") || entry.value.find("language")))
            return true;
    return false;
}

// `path` with its extension "yaml" replaced by `suffix` ("prompts.yaml" -> "prompts.yaml.tmp").
std::filesystem::path sibling(const std::filesystem::path& path, const std::string& suffix)
{
    auto result = path;
    result.replace_extension(suffix);
    return result;
}

std::string local_stamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[32];
    // The stamp takes 8 + 1 + 6 = 15 characters and a terminator, well within the 32 bytes.
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

// Renames `from` to `to` unless `to` exists; EEXIST when it does.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The flag makes the existence test and the rename one step, so a backup that appears in
    // between can't be overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two codes lead to the fallback, as they can mean that the flag or the call is
    // unsupported. Others, EEXIST among them, go back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link fails on an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

// Moves an invalid or legacy file aside to the first backup name nothing holds yet.
Result<void> move_aside(const std::filesystem::path& path, OverlayState state)
{
    const std::string suffix = state == OverlayState::Legacy ? "yaml.legacy.bak" : "yaml.bak";
    const std::string reason = state == OverlayState::Legacy ? "a legacy full copy" : "unparsable";
    auto backup = sibling(path, suffix);
    int error = rename_no_replace(path, backup);
    // Taken once before the loop, so later attempts differ by their counter and not by the clock.
    std::string stamp = local_stamp();
    // Goes on only while the name is taken; another error ends the loop at once. After 99 stamped
    // names are found taken, the error is still EEXIST and is reported below.
    for (int attempt = 1; error == EEXIST && attempt < 100; ++attempt) {
        // For "prompts.yaml" the names tried are prompts.yaml.bak, prompts.STAMP.yaml.bak,
        // prompts.STAMP-2.yaml.bak and so on up to -99, with STAMP as the local time.
        auto stamped = attempt == 1 ? stamp : stamp + "-" + std::to_string(attempt);
        backup = sibling(path, stamped + "." + suffix);
        error = rename_no_replace(path, backup);
    }
    if (error != 0) {
        auto message = str_cat("Failed to back up prompts overlay ", path_text(path), ": ", os_error_text(error));
        logger()->warn("{}", message);
        // The failure stops write_prompt_overlay before it removes or replaces anything, so the
        // user's text stays at its old path.
        return fail(message);
    }
    logger()->warn("Prompts overlay {} was {} - moved aside to {} before writing", path_text(path), reason, path_text(backup));
    return ok();
}

Result<std::string> serialize(const PromptOverlay& overlay)
{
    // The emitter's detail goes to the log; the caller gets only the short message.
    auto emitted = yaml::emit(yaml::write_fields(overlay, k_overlay_fields));
    if (!emitted) {
        logger()->error("Failed to serialize prompts overlay: {}", emitted.error().message());
        return fail("Failed to serialize prompts overlay");
    }
    return str_cat(kOverlayHeader, *emitted);
}

// Writes `content` to `file`, flushed to the disk.
Result<void> write_flushed(const std::filesystem::path& file, std::string_view content)
{
    // O_TRUNC clears what an interrupted earlier write may have left under the temporary name.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return fail(os_error(errno));
    // write() may take fewer bytes than asked, so the view shrinks by what was written until
    // nothing is left. A call interrupted by a signal is simply repeated.
    while (!content.empty()) {
        auto written = ::write(fd.get(), content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(os_error(errno));
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    // Flushed before the caller renames the file, so that after a crash the final name doesn't
    // refer to contents that had not reached the disk.
    if (::fsync(fd.get()) != 0)
        return fail(os_error(errno));
    return ok();
}

void sync_folder(const std::filesystem::path& folder)
{
    // Flushing the folder makes the rename itself durable. Errors are ignored because the new file
    // is already in place by then. A bare file name has an empty parent, which means the current
    // folder.
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

} // namespace

std::string_view overlay_state_name(OverlayState state)
{
    switch (state) {
    case OverlayState::None: return "none";
    case OverlayState::Ok: return "ok";
    case OverlayState::Invalid: return "invalid";
    case OverlayState::Legacy: return "legacy";
    }
    return "none";
}

OverlayRead read_prompt_overlay(const std::filesystem::path& path)
{
    std::error_code error;
    [[maybe_unused]] auto status = std::filesystem::status(path, error);
    // A failed status call counts as no overlay, which is the normal case of a missing file. A
    // file that is found but can't be read is Invalid instead.
    if (error)
        return {OverlayState::None, {}};
    // A file above the limit is refused unread, as invalid: the next write moves it aside.
    auto read = yaml::read_file(path, yaml::kPromptOverridesFile);
    // Read errors and bad UTF-8 are folded into one Result, so both take the same path to Invalid
    // below.
    Result<std::string> text = read ? Result<std::string>(std::move(*read)) : fail(read.error().error);
    if (text && !utf8::is_valid(*text))
        text = fail("stream did not contain valid UTF-8");
    if (!text) {
        logger()->warn("Failed to read prompts overlay {}: {}", path_text(path), text.error().message());
        return {OverlayState::Invalid, {}};
    }
    // A text without a document (empty, or comments only) reads as an empty value below.
    auto first = yaml::parse_first_document(*text);
    // A syntax error enters this branch too, so that the full parse reports it.
    if (first.found || first.error) {
        auto tree = yaml::parse(*text);
        if (!tree) {
            logger()->warn("Failed to parse prompts overlay: {}", tree.error().message());
            return {OverlayState::Invalid, {}};
        }
        // Must come before the decode: read_record ignores unknown keys, so a full copy would pass
        // as Ok and its old texts would hide the current built-in ones.
        if (is_legacy_copy(*tree))
            return {OverlayState::Legacy, {}};
    }
    auto overlay = yaml::decode(*text, read_overlay_config, yaml::EmptyText::ReadEmpty);
    if (!overlay) {
        logger()->warn("Prompts overlay has an unexpected shape: {}", overlay.error().message());
        return {OverlayState::Invalid, {}};
    }
    return {OverlayState::Ok, std::move(*overlay)};
}

Result<LoadedPrompts> load_prompts(const std::filesystem::path& path)
{
    LoadedPrompts loaded;
    // Parses a fresh copy instead of using the shared builtin_prompt_config, because the overlay
    // is written into it below.
    loaded.config = OSTREL_TRY_CTX(parse_builtin_prompts(), "Bundled prompts must parse");
    // A bad overlay doesn't fail the load; its state is passed on and the built-in texts stay in
    // use. Only the built-in document can make this function fail.
    auto read = read_prompt_overlay(path);
    loaded.overlay_state = read.state;
    switch (read.state) {
    case OverlayState::None:
        logger()->debug("Loaded prompts: bundled only (no overlay at {})", path_text(path));
        break;
    case OverlayState::Invalid:
        logger()->warn("User prompts overlay at {} is invalid \xE2\x80\x94 running on bundled defaults. The file was left "
                       "untouched; fix it or remove it to silence this warning.",
                       path_text(path));
        break;
    case OverlayState::Legacy:
        logger()->warn("Prompts overlay at {} is a full copy from an older build and is ignored \xE2\x80\x94 running on "
                       "bundled defaults. Restore all defaults in Settings \xE2\x86\x92 Prompts archives it as "
                       "prompts.yaml.legacy.bak.",
                       path_text(path));
        break;
    case OverlayState::Ok:
        for (const auto& [name, entry] : read.overlay) {
            // A name without a PromptId is logged and skipped, so one stray entry doesn't cost the
            // user the remaining overrides.
            if (!prompt_id_from_name(name)) {
                logger()->warn("Ignoring unknown prompt {} in overlay {}", name, path_text(path));
                continue;
            }
            auto prompt = loaded.config.prompts.find(name);
            if (prompt == loaded.config.prompts.end())
                continue;
            // Each text is replaced on its own: an entry with only `user` keeps the built-in
            // system text.
            if (entry.system)
                prompt->second.system = *entry.system;
            if (entry.user)
                prompt->second.user = *entry.user;
            loaded.customized.insert(name);
        }
        logger()->debug("Loaded prompts: bundled base + {} overridden from {}", loaded.customized.size(), path_text(path));
        break;
    }
    return loaded;
}

Result<void> write_prompt_overlay(const std::filesystem::path& path, const PromptOverlay& overlay)
{
    // The file is classified afresh, since it may have changed since it was loaded. This happens
    // before the empty case too, so restoring the defaults archives an unusable file instead of
    // deleting it.
    auto current = read_prompt_overlay(path);
    if (current.state == OverlayState::Invalid || current.state == OverlayState::Legacy)
        OSTREL_TRY_VOID(move_aside(path, current.state));

    // No overrides means no file. If the old one was just moved aside, remove() finds nothing,
    // which it doesn't treat as an error.
    if (overlay.empty()) {
        std::error_code error;
        std::filesystem::remove(path, error);
        if (error) {
            logger()->error("Failed to remove prompts overlay {}: {}", path_text(path), os_error_text(error));
            return fail("Failed to remove prompts overlay ", path_text(path));
        }
        return ok();
    }

    // From here the file is replaced as a whole, not merged: `overlay` must hold every override to
    // be kept, as entries missing from it are lost.
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return fail("Failed to create prompts directory: ", os_error_text(error));
    // Serialized before a file is opened, so a failure here leaves the existing overlay as it was.
    auto content = OSTREL_TRY(serialize(overlay));
    // The temporary file sits in the same folder because rename() can't cross file systems.
    auto temporary = sibling(path, "yaml.tmp");
    if (auto written = write_flushed(temporary, content); !written) {
        logger()->error("Failed to write prompts overlay {}: {}", path_text(temporary), written.error().message());
        return fail("Failed to write prompts overlay ", path_text(temporary));
    }
    // rename() replaces the target in one step, so a reader sees either the old text or the
    // complete new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        logger()->error("Failed to replace prompts overlay {}: {}", path_text(path), os_error_text(errno));
        return fail("Failed to replace prompts overlay ", path_text(path));
    }
    sync_folder(path.parent_path());
    return ok();
}

} // namespace ostrel::prompts
