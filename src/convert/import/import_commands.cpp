/*
 * Turns a user's file into an import or a preview, and later places an import's pictures beside
 * the saved document. Both conversions check the path and size first, then wait for a slot and run
 * in a child process, or run on the blocking pool when no child is used. An import goes on from
 * the child's answer to a second step on the pool, which shares the child's time limit. Write
 * grants are given only after work that succeeded: the suggested target after an import, the
 * written pictures after a commit.
 */
#include "convert/import/import_commands.hpp"

#include <sys/stat.h>

#include <optional>

#include <fmt/format.h>

#include "convert/child/child_conversion.hpp"
#include "convert/dispatch/dispatch.hpp"
#include "convert/staging/import_commit.hpp"
#include "convert/staging/import_staging.hpp"
#include "convert/converted_copies/converted_copies.hpp"
#include "database/database.hpp"
#include "database/gc/garbage_collector.hpp"
#include "filesystem/write_guard.hpp"
#include "runtime/blocking_deadline.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::convert {

namespace {

auto logger() { return log::get("ostrel_lib::commands::convert"); }

// Follows links, so the size is that of the file a link points to. Any failure of stat gives no
// size, not just a missing file: check_source answers it with "File not found", while check_size
// lets it pass.
std::optional<std::uint64_t> source_size(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

// The checks every conversion makes before it reads a byte: the file exists, it is none of the
// system's own files (links resolved), and it is at most 50 MiB.
Result<void> check_source(const std::string& path_text, const WriteGuard& guard)
{
    const std::filesystem::path path(path_text);
    if (!source_size(path))
        return fail("File not found: ", display_file_name(path_text));
    // A path that cannot be resolved is still judged, in the form it was given, so a failed
    // resolution does not skip the guard.
    const auto resolved = canonicalize_path(path);
    OSTREL_TRY_VOID(guard.check_read_allowed(resolved ? *resolved : path));
    return ok();
}

// The limit itself is allowed: 52'428'800 bytes pass and one byte more is refused. The message
// counts in units of 1'048'576 bytes, so 78'643'200 bytes read as 75.0 MB.
Result<void> check_size(const std::filesystem::path& path)
{
    if (const auto size = source_size(path); size && *size > kMaxImportBytes)
        return fail(fmt::format("File too large ({:.1f} MB). Maximum supported size is 50 MB.",
                                static_cast<double>(*size) / 1'048'576.0));
    return ok();
}

// Shared by the child's time-out and the pool's, so the user reads the same sentence whichever
// step of an import ran out of time.
constexpr std::string_view kTimedOut = "Conversion timed out: the file may be too large or complex";

// What is left of a limit that began at `started`, never below 1 ms: of 60'000 ms with 12'500
// spent, 47'500 remain; with 60'200 spent the result is 1 instead of a negative wait.
std::chrono::milliseconds remaining(std::chrono::milliseconds limit, std::chrono::steady_clock::time_point started)
{
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return std::max(limit - spent, std::chrono::milliseconds(1));
}

// The conversion of an import in a child: its result, or the command's failure.
Result<ConversionResult> convert_in_child(const ConversionChild& child, ConversionSlots::Slot slot,
                                          const std::filesystem::path& path, const std::string& file_name,
                                          std::chrono::milliseconds limit, const std::stop_token& stop)
{
    // The slot is handed over with the run, so the caller holds none afterwards.
    ChildRun run = run_in_conversion_child(child, std::move(slot), ChildWork::Markdown, path, limit, stop);
    switch (run.kind) {
    case ChildRun::Kind::TimedOut:
        return fail(kTimedOut);
    case ChildRun::Kind::Stopped:
        return fail(kConversionCancelled);
    case ChildRun::Kind::OutOfMemory:
        return fail("Conversion failed: ", file_name, " needs more memory than an import may use");
    case ChildRun::Kind::Failed:
        return fail("Conversion task failed: ", run.failure);
    case ChildRun::Kind::Answered:
        break;
    }
    // The answer is read only here, once the switch has returned for every other kind of ending. A
    // refusal is the converter's own verdict on the file and gets the prefix "Conversion failed",
    // whereas trouble with the child itself reads "Conversion task failed".
    if (auto* refusal = std::get_if<RefusalAnswer>(&*run.answer))
        return fail("Conversion failed: ", refusal->message);
    if (auto* result = std::get_if<ConversionResult>(&*run.answer))
        return std::move(*result);
    return fail("Conversion task failed: the converter answered with a preview");
}

// Counterpart of convert_in_child for previews: it asks for other work, expects a PreviewAnswer
// and words its failures for a preview. An answer of the import kind is refused as a failed task.
Result<std::string> preview_in_child(const ConversionChild& child, ConversionSlots::Slot slot,
                                     const std::filesystem::path& path, std::chrono::milliseconds limit,
                                     const std::stop_token& stop)
{
    ChildRun run = run_in_conversion_child(child, std::move(slot), ChildWork::Preview, path, limit, stop);
    switch (run.kind) {
    case ChildRun::Kind::TimedOut:
        return fail("Preview timed out: the file may be too large or complex");
    case ChildRun::Kind::Stopped:
        return fail(kConversionCancelled);
    case ChildRun::Kind::OutOfMemory:
        return fail("HTML conversion failed: ", display_file_name(path.native()), " needs more memory than a preview may use");
    case ChildRun::Kind::Failed:
        return fail("Conversion task failed: ", run.failure);
    case ChildRun::Kind::Answered:
        break;
    }
    if (auto* refusal = std::get_if<RefusalAnswer>(&*run.answer))
        return fail("HTML conversion failed: ", refusal->message);
    if (auto* preview = std::get_if<PreviewAnswer>(&*run.answer))
        return std::move(preview->html);
    return fail("Conversion task failed: the converter answered with a conversion");
}

} // namespace

Result<ImportPreview> convert_for_import(const std::string& path_text, const ImportServices& services,
                                         const ConversionHooks& hooks)
{
    const std::filesystem::path path(path_text);
    OSTREL_TRY_VOID(check_source(path_text, services.guard));
    // The target is settled before the conversion because its text is part of the conversion's
    // input. A failure to find a free name is therefore reported ahead of a file that is too
    // large.
    const std::filesystem::path target = OSTREL_TRY(find_free_markdown_name(path));
    const std::string target_text = display_path(target);
    OSTREL_TRY_VOID(check_size(path));
    // Asked about the path as the user gave it, before the work starts; the answer decides at the
    // end whether the target may be granted.
    const bool granted = services.guard.is_read_allowed(path);
    const std::string file_name = display_file_name(path_text);

    // Stays without a value when the database cannot be read, which keeps "not known which ids are
    // referenced" apart from an empty set, "none are referenced". The import goes on either way.
    std::optional<std::set<std::string>> keep_ids;
    if (auto referenced = read_referenced_import_ids(services.db))
        keep_ids = std::move(*referenced);

    // Shared by the input and the stop callback below, so a stop or a time-out noticed here
    // reaches work still running on the pool. If the stop was requested already, the callback runs
    // while it is being constructed and the flag is set before the conversion begins.
    const CancelFlag cancel = new_cancel_flag();
    const CancelOnExit cancel_on_exit(cancel);
    // A converter in this process stops at its next look at the flag.
    const std::stop_callback cancel_on_stop(services.stop, [cancel] { cancel->store(true); });
    ImportConversionInput input{path, services.app_data_dir, target_text, cancel, std::move(keep_ids), hooks.converter};
    // An injected converter (tests) runs here; the converters run in a child of their own, once
    // their turn among the other conversions came: their time limit starts then.
    std::optional<ConversionSlots::Slot> slot;
    if (services.child && !hooks.converter)
        slot.emplace(OSTREL_TRY(wait_for_turn(*services.child, hooks.wait_limit, services.stop, services.queue)));
    // Read after the wait for a slot, so that time in line does not count against the limit.
    const auto started = std::chrono::steady_clock::now();
    auto outcome = [&] {
        // No slot means that no child is used: the whole conversion runs on the pool under the
        // hook's time limit.
        if (!slot)
            return run_blocking_until(services.runtime, hooks.time_limit,
                                      [input = std::move(input)] { return run_import_conversion(input); });
        const auto limit = conversion_time_limit(*services.child, path, hooks.time_limit);
        // The child has ended and given its slot back when this returns: the next conversion may
        // start while this one's pictures are staged.
        auto converted = convert_in_child(*services.child, std::move(*slot), path, file_name, limit, services.stop);
        // The second step gets only what the child left over: after 45 s of a 60 s limit it has 15
        // s. A failed child conversion passes through the pool too, so its error comes back as an
        // ordinary outcome. The spelled-out return type lets the lambda return either an error or
        // a preview.
        return run_blocking_until(services.runtime, remaining(limit, started),
                                  [input = std::move(input), converted = std::move(converted)]() mutable -> Result<ImportPreview> {
                                      if (!converted)
                                          return Unexpected(converted.error());
                                      return finish_import_conversion(input, std::move(*converted));
                                  });
    }();
    using Kind = decltype(outcome)::Kind;
    // The pool's work may still be running after a time-out, so the flag is set to tell it to end.
    // This case comes before the stop check: when both happened, the answer is the time-out.
    if (outcome.kind == Kind::TimedOut) {
        cancel->store(true);
        return fail(kTimedOut);
    }
    // Looked at before the result, so a conversion that finished after the stop is dropped and its
    // target is not granted.
    if (services.stop.stop_requested())
        return fail(kConversionCancelled);
    if (outcome.kind == Kind::TaskFailed)
        return fail("Conversion task failed: ", outcome.task_failure);
    // Two layers: the outcome holds a value only if the task ran to its end, which the checks
    // above have settled, and that value is itself a result that may hold an error.
    if (!*outcome.value) {
        const Error& error = outcome.value->error();
        // The child's failures come with their own prefix; a converter's in this process without.
        if (services.child && !hooks.converter)
            return fail(error);
        return fail(error.with_context("Conversion failed: "));
    }
    // Reached only by a successful conversion, since every failure has returned by now. A source
    // without a read grant still gets its preview, but the target beside it stays ungranted.
    if (granted)
        services.guard.record_open_gesture(target);
    else
        logger()->warn("convert_for_import: {} was not opened by a gesture; the sibling target is not granted", file_name);
    return std::move(**outcome.value);
}

// Needs no staging, so the child's answer is the final one and no time is left to share out. The
// hooks' converter is not consulted here: a given child is always used.
Result<std::string> convert_to_html_preview(const std::string& path_text, Runtime& runtime, const WriteGuard& guard,
                                            const ConversionHooks& hooks, const ConversionChild* child,
                                            const std::stop_token& stop, const ConversionQueueWatch& queue)
{
    const std::filesystem::path path(path_text);
    OSTREL_TRY_VOID(check_source(path_text, guard));
    OSTREL_TRY_VOID(check_size(path));
    if (child) {
        ConversionSlots::Slot slot = OSTREL_TRY(wait_for_turn(*child, hooks.wait_limit, stop, queue));
        return preview_in_child(*child, std::move(slot), path, conversion_time_limit(*child, path, hooks.time_limit), stop);
    }
    // The path is captured by copy because the task can outlive this call after a time-out.
    auto outcome = run_blocking_until(runtime, hooks.time_limit, [path] { return convert_file_to_html_preview(path); });
    using Kind = decltype(outcome)::Kind;
    if (outcome.kind == Kind::TimedOut)
        return fail("Preview timed out: the file may be too large or complex");
    if (outcome.kind == Kind::TaskFailed)
        return fail("Conversion task failed: ", outcome.task_failure);
    if (!*outcome.value)
        return fail(outcome.value->error().with_context("HTML conversion failed: "));
    return std::move(**outcome.value);
}

// Both the id and the right to write the document are checked before any picture is placed.
Result<std::uint64_t> commit_import_assets(const std::string& import_id, const std::string& md_path,
                                           WriteGuard& guard, const std::filesystem::path& app_data_dir)
{
    const std::string id = OSTREL_TRY(parse_import_id(import_id));
    OSTREL_TRY_VOID(guard.check_write_allowed(std::filesystem::path(md_path)));
    auto placed = commit_import_staging(app_data_dir, id, md_path);
    if (!placed)
        return fail(placed.error().with_context("Could not place the document's images: "));
    // Grants come before the check for failures, so pictures that did reach their place are usable
    // even when the call reports that others did not.
    for (const auto& written : placed->written)
        guard.grant_file(written);
    if (placed->skipped > 0)
        logger()->warn("[Import] commit {}: skipped {} non-asset staging entries", id, placed->skipped);
    logger()->info("[Import] commit {}: {} written, {} already present, {} failed", id, placed->written.size(),
                   placed->already_present, placed->failed);
    if (placed->failed > 0)
        return fail(placed->failed, " of the document's images could not be written; the rest are in place");
    // Counts new files only: with 3 written and 2 already present the answer is 3.
    return static_cast<std::uint64_t>(placed->written.size());
}

} // namespace ostrel::convert
