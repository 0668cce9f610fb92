/*
 * Takes the memory tags out of a model's answer and merges what they hold into the memory block of
 * the document's frontmatter. apply_answer_memory_tags strips the tags and calls persist
 * functions, and each of these hands its own change to update_memory_block, which does the guarded
 * read, compare and write. The file holds the state, so every update reads it anew. A failed write
 * is logged and reported as no MemoryWrite, while the answer still comes back without its tags.
 */
#include "chat_turn/answer_memory.hpp"

#include <algorithm>

#include "chat_turn/reply_reading.hpp"
#include "document_memory/memory_block.hpp"
#include "document_memory/memory_markers.hpp"
#include "document_memory/style_directives.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "filesystem/write_guard.hpp"
#include "util/log.hpp"

namespace ostrel::chat_turn {

namespace {

auto logger()
{
    return log::get("ostrel_lib::services::chat");
}

constexpr std::string_view kNoFilePath = "[Chat] No file_path — memory block not persisted (file is source of truth)";

std::string optional_text(const std::optional<std::string>& value)
{
    return value ? "Some(\"" + *value + "\")" : std::string("None");
}

} // namespace

// Runs the update on a copy of the file's block and gives the blocks before and after once the
// file is written. Nothing is returned for a refusal, a failure or an update without effect, so an
// empty result does not by itself mean an error.
std::optional<MemoryWrite> update_memory_block(const WriteGuard& guard, const std::filesystem::path& path,
                                               const std::function<void(DocumentMemoryBlock&)>& update)
{
    // Asked first, so a refused path is not even read.
    if (!guard.is_write_allowed(path)) {
        logger()->warn("[Chat] Memory block not persisted: {} is outside the workspace and was not opened by the user",
                       path.string());
        return std::nullopt;
    }
    auto snapshot = read_file_snapshot(path);
    if (!snapshot) {
        logger()->warn("[Chat] Failed to read file for memory block persistence: {}", snapshot.error().message());
        return std::nullopt;
    }
    auto parsed = parse_frontmatter(snapshot->bytes);
    if (!parsed) {
        logger()->warn("[Chat] File has no readable frontmatter, memory block not persisted: {}", path.string());
        return std::nullopt;
    }
    // A document without a block starts from an empty one.
    const DocumentMemoryBlock before = parsed->frontmatter.ostrel.value_or(DocumentMemoryBlock{});
    DocumentMemoryBlock after = before;
    update(after);
    // An update without effect leaves the file untouched. One that ends in an empty block is not
    // written either, so a block cannot be cleared through this function.
    if (after == before || after == DocumentMemoryBlock{})
        return std::nullopt;

    // Only the memory block is replaced; the body and the other frontmatter fields are composed
    // again as they were parsed.
    parsed->frontmatter.ostrel = after;
    auto composed = compose_document(parsed->frontmatter, parsed->body);
    if (!composed) {
        logger()->warn("[Chat] Failed to serialize updated frontmatter: {}", composed.error().message());
        return std::nullopt;
    }
    // Abandoned when the file is no longer the version read above: the other writer wins.
    auto written = replace_file_atomically(path, *composed, TargetExpectation::of(*snapshot));
    if (!written) {
        logger()->warn("[Chat] Failed to write memory block to file: {}", written.error().message());
        return std::nullopt;
    }
    logger()->info("[Chat] Memory block persisted to file: {}", path.string());
    return MemoryWrite{before, std::move(after)};
}

std::optional<MemoryWrite> persist_memory_bootstrap(const WriteGuard& guard, const std::filesystem::path& path,
                                                    std::optional<std::string> document_type,
                                                    std::optional<std::string> language,
                                                    std::optional<std::string> tone)
{
    return update_memory_block(guard, path, [&](DocumentMemoryBlock& block) {
        // Only gaps are filled, here and for the two fields below: a file that says "en" keeps it
        // when the tag says "de".
        if (!block.document_type)
            block.document_type = document_type;
        if (!block.language)
            block.language = language;
        if (!block.tone)
            block.tone = tone;
    });
}

std::optional<MemoryWrite> persist_memory_constraints(const WriteGuard& guard, const std::filesystem::path& path,
                                                      std::span<const std::string> constraints)
{
    // All rules go into one update, so the file is written at most once however many there are.
    return update_memory_block(guard, path, [&](DocumentMemoryBlock& block) {
        for (const auto& rule : constraints)
            document_memory::push_memory_constraint(block, rule);
    });
}

std::optional<MemoryWrite> persist_style_directives(const WriteGuard& guard, const std::filesystem::path& path,
                                                    std::span<const providers::ChatMessage> messages)
{
    return update_memory_block(guard, path,
                                [&](DocumentMemoryBlock& block) { document_memory::detect_style_directives(messages, block); });
}

// Finds the tags that the write really added. With tags a, a, b, rules b before and a, b after,
// only a is reported, and once: the second a is already in the list and b is not new. A tag
// missing from the rules after the write is left out.
std::optional<MemoryChange> new_memory_rules(std::span<const std::string> tags, std::span<const std::string> before,
                                             std::span<const std::string> after)
{
    auto holds = [](std::span<const std::string> rules, const std::string& rule) {
        return std::find(rules.begin(), rules.end(), rule) != rules.end();
    };
    MemoryChange change;
    for (const auto& tag : tags)
        if (holds(after, tag) && !holds(before, tag) && !holds(change.added_rules, tag))
            change.added_rules.push_back(tag);
    if (change.added_rules.empty())
        return std::nullopt;
    change.rules_before.assign(before.begin(), before.end());
    return change;
}

AnsweredText apply_answer_memory_tags(std::string_view answer, const std::optional<std::string>& file_path,
                                      bool cut_off, const WriteGuard& guard)
{
    AnsweredText out{std::string(answer), std::nullopt};

    if (auto marker = document_memory::extract_memory_markers(out.answer)) {
        // This refers into the marker, and only the marker's answer is moved out below, so it
        // stays valid.
        const DocumentMemoryBlock& tag = marker->block;
        out.answer = std::move(marker->answer);
        // A tag without values is still cut from the answer but causes no write.
        const bool has_values = tag.document_type || tag.language || tag.tone;
        if (has_values) {
            logger()->info("[Chat] Memory bootstrap tag found: type={} lang={} tone={}", optional_text(tag.document_type),
                           optional_text(tag.language), optional_text(tag.tone));
            if (file_path)
                (void)persist_memory_bootstrap(guard, *file_path, tag.document_type, tag.language, tag.tone);
            else
                logger()->debug(kNoFilePath);
        }
    }

    // Works on the text left by the step above, so neither kind of tag stays in the answer.
    auto constraints = document_memory::extract_constraint_markers(out.answer);
    out.answer = std::move(constraints.answer);
    if (!constraints.constraints.empty()) {
        logger()->info("[Chat] Constraint tags found: {}", constraints.constraints.size());
        if (file_path) {
            // The rules before and after come from this one write. When nothing was written,
            // memory_change stays empty even though tags were found.
            if (auto written = persist_memory_constraints(guard, *file_path, constraints.constraints))
                out.memory_change =
                    new_memory_rules(constraints.constraints, written->first.constraints, written->second.constraints);
        } else {
            logger()->debug(kNoFilePath);
        }
    }

    // Added last, so the tag extraction never sees the note.
    if (cut_off)
        out.answer = append_cut_off_note(out.answer);
    return out;
}

} // namespace ostrel::chat_turn
