/*
 * Picks the existing paths and the `ostrel:` links out of a launch's arguments, and at start-up
 * moves both into the process-wide pending queues. The two collecting functions take the arguments
 * as a parameter, so they are not tied to one launch; the two queueing functions apply them to
 * what the App holds. The argument list is scanned once per kind, and an argument that fits
 * neither is dropped without a message.
 */
#include "app/launch_paths.hpp"

#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/pending_opens.hpp"
#include "filesystem/write_guard.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/text.hpp"

namespace ostrel {

namespace {

// `argument` joined to `base_dir` when relative, with "." components and repeated separators
// dropped. ".." is kept: removing it by text would be wrong where a component is a link.
std::filesystem::path absolute_launch_path(const std::string& argument, const std::filesystem::path& base_dir)
{
    std::filesystem::path given(argument);
    std::filesystem::path joined = given.is_absolute() ? given : base_dir / given;
    std::filesystem::path cleaned;
    for (const auto& component : joined) {
        // A trailing separator shows up as an empty last component: "/a/./b/" yields "/", "a",
        // ".", "b", "" and is rebuilt as "/a/b". Appending the empty one would put the separator
        // back.
        if (component == "." || component.empty())
            continue;
        cleaned /= component;
    }
    return cleaned;
}

bool names_existing_entry(const std::filesystem::path& path)
{
    std::error_code error;
    // The error-code overload does not throw: a failed look-up counts as no entry, so one bad
    // argument cannot end the scan. Links are followed, so a dangling one is dropped too.
    return std::filesystem::exists(path, error);
}

bool starts_with_scheme(std::string_view argument)
{
    constexpr std::string_view scheme = "ostrel:";
    if (argument.size() < scheme.size())
        return false;
    // Folds only A to Z, whatever the locale: "OSTREL:x" matches, while "ostrel" is already out,
    // with 6 characters against 7.
    for (std::size_t index = 0; index < scheme.size(); ++index) {
        char letter = argument[index];
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
        if (letter != scheme[index])
            return false;
    }
    return true;
}

} // namespace

std::vector<std::filesystem::path> collect_launch_paths(std::span<const std::string> arguments,
                                                        const std::filesystem::path& base_dir)
{
    std::vector<std::filesystem::path> paths;
    for (const auto& argument : arguments) {
        // The empty test must come first, because front() on an empty string is undefined.
        if (argument.empty() || argument.front() == '-')
            continue;
        // Without a folder to resolve against, a relative argument would name a file of whatever
        // folder this process happens to be in.
        if (!std::filesystem::path(argument).is_absolute() && !base_dir.is_absolute())
            continue;
        auto path = absolute_launch_path(argument, base_dir);
        if (names_existing_entry(path))
            paths.push_back(std::move(path));
    }
    return paths;
}

// Nothing after the prefix is examined, so a bare "ostrel:" is collected as well.
std::vector<std::string> collect_launch_deeplinks(std::span<const std::string> arguments)
{
    std::vector<std::string> links;
    for (const auto& argument : arguments)
        if (starts_with_scheme(argument))
            links.push_back(argument);
    return links;
}

void queue_primary_launch_paths(App& app)
{
    auto paths = collect_launch_paths(app.launch_args(), app.working_dir());
    if (paths.empty())
        return;
    auto guard = app.services().try_get<WriteGuard>();
    std::vector<std::string> texts;
    for (const auto& path : paths) {
        // Recorded before the push, so whoever takes the path from the queue finds the gesture
        // already noted. Without a guard the path is still queued.
        if (guard)
            guard->record_open_gesture(path);
        push_pending_open(path);
        texts.push_back(display_path(path));
    }
    log::get("ostrel_lib")->info("Primary launch CLI arg paths queued for open: {}", fmt::format("{}", texts));
}

void queue_launch_deeplinks(App& app)
{
    // The loop owns the returned vector of copies, so moving a link out leaves the App's arguments
    // untouched.
    for (auto& link : collect_launch_deeplinks(app.launch_args()))
        push_pending_deeplink(std::move(link));
}

} // namespace ostrel
