#include "convert/child/child_conversion.hpp"

#include <csignal>
#include <deque>
#include <future>
#include <mutex>
#include <set>

#include "convert/child/child_allocator.hpp"
#include "convert/child/conversion_child.hpp"
#include "convert/child/conversion_slots.hpp"
#include "platform/child_process.hpp"
#include "shell/test_hooks.hpp"
#include "util/log.hpp"

namespace ostrel::convert {

namespace {

auto child_logger() { return log::get("ostrel_lib::commands::convert"); }

// The most a child's answer may hold: the pictures' limit of 200 MiB and text with room to spare.
constexpr std::size_t kMaxAnswerBytes = 1'073'741'824; // 1 GiB
// The last lines of a child's standard error, kept to tell a lack of memory from other ends.
constexpr std::size_t kKeptErrorLines = 8;
// After a kill, how long the reap may take before the caller stops waiting for it.
constexpr std::chrono::seconds kReapWait{10};

struct Collected {
    std::mutex mutex;
    std::string out;
    bool overflow = false;
    std::deque<std::string> error_tail;
    std::promise<platform::ChildEvent> ended;
};

// A child started and waiting for its request, with what it will report.
struct StartedChild {
    std::shared_ptr<platform::ChildProcess> process;
    std::shared_ptr<Collected> collected;
    std::future<platform::ChildEvent> ended;
    std::string key; // how it was started (program, limit, environment)
};

// The children converting now, for stop_conversion_children, and the one started ahead of the next
// conversion: it has loaded the program and its libraries by the time the request comes.
struct Registry {
    std::mutex mutex;
    bool stopping = false;
    std::set<std::shared_ptr<platform::ChildProcess>> live;
    std::optional<StartedChild> spare;
};
Registry& registry()
{
    static auto* instance = new Registry(); // leaked: a reader thread may outlive the statics
    return *instance;
}

// Only the converters' own targets are taken over from a child; anything else is logged as it came.
bool is_converter_target(std::string_view target)
{
    if (target.size() > 64 || !(target == "ostrel_lib::commands::convert" || target.starts_with("ostrel_lib::convert")))
        return false;
    for (const char c : target)
        if (!((c >= 'a' && c <= 'z') || c == '_' || c == ':'))
            return false;
    return true;
}

// A child's log record, "<level>\t<target>\t<message>", logged here under its own target.
void relay_log_line(const std::string& line)
{
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second != std::string::npos) {
        const auto level = spdlog::level::from_str(line.substr(0, first));
        const std::string target = line.substr(first + 1, second - first - 1);
        if (level != spdlog::level::off && is_converter_target(target)) {
            log::get(target)->log(level, "{}", std::string_view(line).substr(second + 1));
            return;
        }
    }
    child_logger()->warn("conversion child: {}", line);
}

void on_child_event(Collected& collected, const platform::ChildEvent& event)
{
    using Kind = platform::ChildEvent::Kind;
    if (event.kind == Kind::Terminated) {
        collected.ended.set_value(event);
        return;
    }
    if (event.kind == Kind::Error) {
        child_logger()->warn("conversion child: {}", event.text);
        return;
    }
    if (event.stream == platform::ChildStream::Stderr) {
        relay_log_line(event.text);
        std::lock_guard lock(collected.mutex);
        collected.error_tail.push_back(event.text);
        if (collected.error_tail.size() > kKeptErrorLines)
            collected.error_tail.pop_front();
        return;
    }
    std::lock_guard lock(collected.mutex);
    if (collected.overflow || collected.out.size() + event.text.size() > kMaxAnswerBytes) {
        collected.overflow = true;
        collected.out.clear();
        return;
    }
    collected.out += event.text;
}

// glib, poppler and the C++ runtime each say so on standard error before they abort.
bool said_out_of_memory(const std::deque<std::string>& lines)
{
    for (const std::string& line : lines)
        if (line.find("memory") != std::string::npos || line.find("bad_alloc") != std::string::npos ||
            line.find("failed to allocate") != std::string::npos)
            return true;
    return false;
}

ChildRun failed(std::string text)
{
    ChildRun run;
    run.kind = ChildRun::Kind::Failed;
    run.failure = std::move(text);
    return run;
}

ChildRun ended_run(const platform::ChildEvent& end, Collected& collected)
{
    std::lock_guard lock(collected.mutex);
    if (end.code && *end.code == 0) {
        if (collected.overflow)
            return failed("the converter's answer is larger than an import may be");
        auto answer = read_child_answer(collected.out);
        collected.out.clear();
        if (!answer)
            return failed("the converter's answer is damaged: " + answer.error().message());
        ChildRun run;
        run.kind = ChildRun::Kind::Answered;
        run.answer = std::move(*answer);
        return run;
    }
    // A kill that was not ours is the system's out-of-memory killer's.
    const bool out_of_memory = (end.code && *end.code == kChildOutOfMemoryExit) ||
                               (end.signal && *end.signal == SIGKILL) ||
                               (end.signal && *end.signal == SIGABRT && said_out_of_memory(collected.error_tail));
    if (out_of_memory) {
        ChildRun run;
        run.kind = ChildRun::Kind::OutOfMemory;
        return run;
    }
    if (end.signal)
        return failed("the converter ended abnormally (signal " + std::to_string(*end.signal) + ")");
    return failed("the converter ended abnormally (exit status " + std::to_string(end.code.value_or(-1)) + ")");
}

std::string child_key(const ConversionChild& child)
{
    std::string key = child.program.native() + '\0' + std::to_string(child.address_space_limit) + '\0' +
                      child.stall_marker.value_or("") + '\0' + (child.traceable ? "traceable" : "");
    for (const std::string& entry : child.environment)
        key += '\0' + entry;
    return key;
}

Result<StartedChild> start_child(const ConversionChild& child)
{
    platform::ChildCommand command;
    command.program = child.program;
    command.arguments = {std::string(kConversionChildMode)};
    command.environment = child.environment;
    for (std::string& variable : conversion_child_start_variables())
        command.environment.push_back(std::move(variable));
    if (child.stall_marker)
        command.environment.push_back(std::string(kConversionStallVariable) + "=" + *child.stall_marker);
    if (child.traceable)
        command.environment.push_back(std::string(kTraceableVariable) + "=1");
    command.address_space_limit = child.address_space_limit;
    command.raw_stdout = true;
    command.input_pipe = true;

    StartedChild started;
    started.collected = std::make_shared<Collected>();
    started.ended = started.collected->ended.get_future();
    started.key = child_key(child);
    auto collected = started.collected;
    started.process = OSTREL_TRY(platform::spawn_child(
        std::move(command), [collected](const platform::ChildEvent& event) { on_child_event(*collected, event); }));
    return started;
}

// The spare, when it was started as `key` asks and is still waiting; a spare of another start is
// ended. Called with the registry's lock held.
std::optional<StartedChild> take_spare(Registry& children, const std::string& key)
{
    if (!children.spare)
        return std::nullopt;
    std::optional<StartedChild> spare = std::move(children.spare);
    children.spare.reset();
    if (spare->key == key && spare->ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return spare;
    (void)spare->process->kill();
    return std::nullopt;
}

// Starts the spare for the next conversion, in place of any other.
void start_spare(const ConversionChild& child)
{
    auto started = start_child(child);
    if (!started) {
        child_logger()->warn("conversion child: no spare started: {}", started.error().message());
        return;
    }
    auto& children = registry();
    std::lock_guard lock(children.mutex);
    if (children.stopping) {
        (void)started->process->kill();
        return;
    }
    if (children.spare)
        (void)children.spare->process->kill();
    children.spare = std::move(*started);
}

} // namespace

std::vector<std::string> conversion_child_start_variables()
{
    std::vector<std::string> variables;
    const std::vector<std::string> mimalloc = mimalloc_start_variables();
    if (mimalloc.empty())
        variables.emplace_back("GLIBC_TUNABLES=glibc.malloc.tcache_count=4096");
    variables.insert(variables.end(), mimalloc.begin(), mimalloc.end());
    return variables;
}

std::vector<std::string> conversion_child_environment(const std::vector<std::string>& environment)
{
    static constexpr std::string_view kKept[] = {"HOME=", "LANG=", "LC_ALL=", "LC_CTYPE=", "XDG_CACHE_HOME=",
                                                 "XDG_DATA_DIRS=", "FONTCONFIG_FILE=", "FONTCONFIG_PATH=", "OSTREL_LOG="};
    std::vector<std::string> kept;
    for (const std::string& entry : environment)
        for (const std::string_view prefix : kKept)
            if (entry.starts_with(prefix))
                kept.push_back(entry);
    return kept;
}

std::chrono::milliseconds conversion_time_limit(const ConversionChild& child, const std::filesystem::path& source,
                                                std::chrono::milliseconds limit)
{
    if (child.stall_marker && !child.stall_marker->empty() &&
        source.filename().native().find(*child.stall_marker) != std::string::npos)
        return child.stall_time_limit;
    return limit;
}

ChildRun run_in_conversion_child(const ConversionChild& child, ConversionSlots::Slot slot, ChildWork work,
                                 const std::filesystem::path& source, std::chrono::milliseconds limit,
                                 const std::stop_token& stop)
{
    auto& children = registry();
    // Given back when this run returns, its child reaped.
    const ConversionSlots::Slot held = std::move(slot);
    std::optional<StartedChild> started;
    {
        std::lock_guard lock(children.mutex);
        if (children.stopping)
            return failed("the program is closing");
        started = take_spare(children, child_key(child));
    }
    std::string request(work == ChildWork::Markdown ? kMarkdownWork : kPreviewWork);
    request += '\0';
    request += source.native();
    // A spare that died while it waited (killed from outside) is replaced once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!started) {
            auto fresh = start_child(child);
            if (!fresh)
                return failed("the converter could not be started: " + fresh.error().message());
            started = std::move(*fresh);
        }
        if (started->process->send_input(request))
            break;
        (void)started->process->kill();
        started.reset();
    }
    if (!started)
        return failed("the converter could not be given its file");
    std::shared_ptr<platform::ChildProcess> process = started->process;
    {
        std::lock_guard lock(children.mutex);
        children.live.insert(process);
        if (children.stopping)
            (void)process->kill();
    }
    // The next conversion's child starts now, and is ready by the time this one ends.
    start_spare(child);

    bool timed_out = false;
    {
        // A caller that goes away, or cancels, ends its child at once.
        const std::stop_callback kill_on_stop(stop, [process] { (void)process->kill(); });
        timed_out = started->ended.wait_for(limit) != std::future_status::ready;
    }
    if (timed_out) {
        if (auto killed = process->kill(); !killed)
            child_logger()->warn("conversion child {}: kill failed: {}", process->pid(), killed.error().message());
        if (started->ended.wait_for(kReapWait) != std::future_status::ready)
            child_logger()->warn("conversion child {}: not reaped {} s after its kill", process->pid(), kReapWait.count());
    }
    bool stopping = false;
    {
        std::lock_guard lock(children.mutex);
        children.live.erase(process);
        stopping = children.stopping;
    }
    if (timed_out) {
        ChildRun run;
        run.kind = ChildRun::Kind::TimedOut;
        return run;
    }
    const platform::ChildEvent end = started->ended.get();
    if (stopping && end.signal && *end.signal == SIGKILL)
        return failed("the program is closing");
    if (stop.stop_requested() && end.signal && *end.signal == SIGKILL) {
        child_logger()->info("conversion child {}: killed, nobody waits for its answer", process->pid());
        ChildRun run;
        run.kind = ChildRun::Kind::Stopped;
        return run;
    }
    return ended_run(end, *started->collected);
}

void stop_conversion_children()
{
    auto& children = registry();
    std::lock_guard lock(children.mutex);
    children.stopping = true;
    close_machine_conversion_slots();
    for (const auto& process : children.live)
        (void)process->kill();
    if (children.spare)
        (void)children.spare->process->kill();
}

} // namespace ostrel::convert
