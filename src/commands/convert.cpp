/*
 * Turns the page's import and conversion requests into calls on the convert functions. The two
 * conversions share one setup: a ConversionStop that joins the page's cancel with the caller going
 * away, an optional child, the hooks, and a watch that reports queueing as events. The stop is
 * built before the conversion starts and must be held until it returns. The folder lookups run on
 * the blocking pool, while the extension list and the commit of staged assets are called directly.
 */
#include "commands/convert.hpp"

#include <optional>
#include <stop_token>
#include <string_view>

#include "commands/cancel.hpp"
#include "convert/child/child_conversion.hpp"
#include "convert/converted_copies/converted_copies.hpp"
#include "convert/dispatch/dispatch.hpp"
#include "convert/import/import_commands.hpp"
#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "runtime/blocking_join.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

namespace {

// Hooks registered as a service are copied out; without them default-constructed hooks are
// returned, so callers need no null check.
convert::ConversionHooks conversion_hooks(const CommandCall& call)
{
    if (auto hooks = call.app().services().try_get<convert::ConversionHooks>())
        return *hooks;
    return {};
}

using Json = nlohmann::ordered_json;

// The stop of a conversion: its caller went away, or the page cancelled it (a cancel_chat with
// the call's "cancelKey"). Lives as long as the call.
class ConversionStop {
public:
    // Joins two signals into one token: the page's cancel and caller_gone each request a stop on
    // m_source. Fails when the cancel key cannot be decoded, or when a key is sent and the cancel
    // registry is absent. Without a key only the caller's departure can stop the conversion.
    static Result<std::unique_ptr<ConversionStop>> from_call(CommandCall& call)
    {
        // Held by pointer because a std::stop_callback can be neither copied nor moved, so the
        // object has to stay where it was built.
        auto stop = std::make_unique<ConversionStop>();
        stop->m_cancel.emplace(OSTREL_TRY(OptionalCancel::from_call(call)));
        // Copies of a stop_source share one stop state, so a request made through the captured
        // copy is seen by the token of m_source.
        auto source = stop->m_source;
        // When the stop was requested earlier, the callback runs at once in its constructor, so a
        // cancel that came first is not lost. Without a key the token has no stop state and this
        // callback never runs.
        stop->m_on_cancel.emplace(stop->m_cancel->stop_token(), [source]() mutable { source.request_stop(); });
        stop->m_on_gone.emplace(call.caller_gone(), [source]() mutable { source.request_stop(); });
        return stop;
    }

    std::stop_token token() const { return m_source.get_token(); }

private:
    using Callback = std::stop_callback<std::function<void()>>;
    // The order of these members matters. They are destroyed in reverse, so the callbacks are
    // deregistered first, waiting for one that is running on another thread, and only then do the
    // cancel registration and the source go.
    std::stop_source m_source;
    std::optional<OptionalCancel> m_cancel;
    std::optional<Callback> m_on_cancel;
    std::optional<Callback> m_on_gone;
};

// The event by which the page hears that a conversion under its "cancelKey" waits for its turn
// behind others, {"cancelKey", "waiting": true, "running": n}, and that its turn came,
// {"cancelKey", "waiting": false}. A call without a key is told nothing.
constexpr const char* kConversionQueueEvent = "conversion:queue";

convert::ConversionQueueWatch queue_watch(CommandCall& call)
{
    // The first test below catches a key that could not be decoded, the second an absent one; both
    // give an empty watch. The conversion commands have already reported a bad key by then,
    // through ConversionStop::from_call.
    auto key = call.optional_arg<std::string>("cancelKey");
    if (!key || !*key)
        return {};
    // The callbacks hold the app's address and their own copy of the key, so they do not depend on
    // the call object; the app must outlive them.
    App* app = &call.app();
    return {
        [app, key = **key](std::size_t running) {
            Json payload;
            payload["cancelKey"] = key;
            payload["waiting"] = true;
            payload["running"] = running;
            app->emit(kConversionQueueEvent, payload);
        },
        [app, key = **key] {
            Json payload;
            payload["cancelKey"] = key;
            payload["waiting"] = false;
            app->emit(kConversionQueueEvent, payload);
        },
    };
}

// The page's form of an import, keys in this order ("import_id" null when nothing was staged).
Json import_preview_json(const convert::ImportPreview& preview)
{
    // ordered_json keeps keys as they were inserted, so moving one of these lines changes the
    // order the page receives.
    Json answer;
    answer["title"] = preview.title;
    answer["content"] = preview.content;
    answer["frontmatter"] = preview.frontmatter;
    answer["source_format"] = preview.source_format;
    answer["source_path"] = preview.source_path;
    answer["warnings"] = preview.warnings;
    answer["document_id"] = preview.document_id;
    answer["suggested_target_path"] = preview.suggested_target_path;
    answer["import_id"] = preview.import_id ? Json(*preview.import_id) : Json();
    return answer;
}

// {"prose", "import", "data", "code", "all"}.
Json supported_extensions_json(const convert::SupportedExtensions& lists)
{
    Json answer;
    answer["prose"] = lists.prose;
    answer["import"] = lists.import;
    answer["data"] = lists.data;
    answer["code"] = lists.code;
    answer["all"] = lists.all;
    return answer;
}

// Folder work on the blocking pool; a task that ends abnormally answers "Task failed: <error>".
template <class F>
auto on_blocking_pool(CommandCall& call, F work) -> decltype(work())
{
    // The return type is that of the work itself, so the work must return a Result that fail() can
    // convert to.
    return run_blocking_or(call.app().runtime(), std::move(work),
                           [](std::string_view reason) { return fail("Task failed: ", reason); });
}

} // namespace

void bind_convert_commands(CommandHandlers& handlers)
{
    handlers.bind("convert_for_import", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        // Kept in a local until the conversion has returned: destroying it ends the registration
        // and the callbacks, and no stop would reach the work after that.
        const auto stop = OSTREL_TRY(ConversionStop::from_call(call));
        // Optional: when no child is registered, null is passed on. The local also keeps hold of
        // the service while the raw pointer is in use.
        const auto child = call.app().services().try_get<convert::ConversionChild>();
        const convert::ImportServices services{call.app().runtime(), *guard, *db, config->app_data_dir(), child.get(),
                                               stop->token(), queue_watch(call)};
        return import_preview_json(OSTREL_TRY(convert::convert_for_import(path, services, conversion_hooks(call))));
    });
    handlers.bind("convert_to_html_preview", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        const auto stop = OSTREL_TRY(ConversionStop::from_call(call));
        const auto child = call.app().services().try_get<convert::ConversionChild>();
        return OSTREL_TRY(convert::convert_to_html_preview(path, call.app().runtime(), *guard, conversion_hooks(call),
                                                           child.get(), stop->token(), queue_watch(call)));
    });
    handlers.bind("get_supported_extensions", [](CommandCall&) -> Result<nlohmann::ordered_json> {
        return supported_extensions_json(convert::supported_extensions());
    });
    handlers.bind("find_converted_markdown", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto source = OSTREL_TRY(call.arg<std::string>("sourcePath"));
        // The path is captured by value, so the task on the other thread has its own copy.
        auto found = OSTREL_TRY(on_blocking_pool(call, [source] { return convert::find_converted_markdown(source); }));
        // Finding nothing is not an error; the page gets null.
        return found ? nlohmann::ordered_json(*found) : nlohmann::ordered_json();
    });
    handlers.bind("list_source_pairs", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto folder = OSTREL_TRY(call.arg<std::string>("folder"));
        auto pairs = OSTREL_TRY(on_blocking_pool(call, [folder] { return convert::list_source_pairs(folder); }));
        // Starts as an array, so a folder without pairs answers []. Each pair is added as a
        // two-element array, source first: one pair of a.docx and a.md gives [["a.docx", "a.md"]].
        nlohmann::ordered_json answer = nlohmann::ordered_json::array();
        for (const auto& [source, markdown] : pairs)
            answer.push_back({source, markdown});
        return answer;
    });
    handlers.bind("commit_import_assets", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        // Follows convert_for_import: the id names what that command staged, and both commands use
        // the same app data folder. A preview whose import_id is null has nothing to commit.
        auto import_id = OSTREL_TRY(call.arg<std::string>("importId"));
        auto md_path = OSTREL_TRY(call.arg<std::string>("mdPath"));
        return OSTREL_TRY(convert::commit_import_assets(import_id, md_path, *guard, config->app_data_dir()));
    });
}

} // namespace ostrel
