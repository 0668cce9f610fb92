/*
 * Turns a path into a parsed and hashed playbook, then decides whether it may be run or approved.
 * Both load_approved_playbook and approve_playbook_file start from load_playbook_file, so they
 * judge the canonical path and a hash of what was just read, not what a caller remembers. The
 * first asks the trust registry about that pair; the second compares the hash with the previewed
 * one before it records anything.
 */
#include "trust/playbook_loader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "playbook/parser.hpp"
#include "trust/content_hash.hpp"
#include "util/log.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::trust {

namespace {

constexpr std::string_view kNameRule = "A playbook file name must end in .playbook.md.";
constexpr std::string_view kUnreadable = "The playbook file could not be read.";
constexpr std::string_view kNotAFile = "The playbook path is not a file.";

// At most the limit plus one byte, so an oversized file is refused without reading it whole.
Result<std::string> read_bounded(int fd)
{
    std::string bytes(kMaxPlaybookFileBytes + 1, '\0');
    std::size_t length = 0;
    // One read may give fewer bytes than asked for, so the loop goes on until the end of the file
    // or a full buffer.
    while (length < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + length, bytes.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(kUnreadable);
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    // Cuts off the unused zero filling, which would otherwise count towards the size and reach the
    // parser.
    bytes.resize(length);
    return bytes;
}

} // namespace

Result<LoadedPlaybook> load_playbook_file(std::string_view path)
{
    if (trim_white_space(path).empty())
        return fail("No playbook selected.");
    if (!is_playbook_file(path))
        return fail(kNameRule);
    auto canonical = canonicalize_path(std::filesystem::path(std::string(path)));
    if (!canonical)
        return fail("The playbook file could not be found.");
    const std::string canonical_text = canonical->generic_string();
    // The canonical path is the one opened and recorded, and its last name may differ from the
    // given one, so the rule is applied again.
    if (!is_playbook_file(canonical_text))
        return fail(kNameRule);

    struct stat info {};
    if (::stat(canonical_text.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(kNotAFile);
    const auto read = [&]() -> Result<std::string> {
        // Non-blocking, so that a pipe put in the file's place after the check cannot hang the read.
        UniqueFd fd(::open(canonical_text.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (fd.get() < 0)
            return fail(kUnreadable);
        // Asks about the opened file itself, so the answer holds even if the path was given to
        // something else after the stat above.
        if (::fstat(fd.get(), &info) != 0)
            return fail(kUnreadable);
        if (!S_ISREG(info.st_mode))
            return fail(kNotAFile);
        return read_bounded(fd.get());
    }; // the file is closed here, on every way out
    std::string bytes = OSTREL_TRY(read());
    // A file of 1,048,576 bytes passes; a larger one arrives here as 1,048,577 bytes and is
    // refused.
    if (bytes.size() > kMaxPlaybookFileBytes)
        return fail("The playbook file is larger than 1 MB.");
    if (!utf8::is_valid(bytes))
        return fail("The playbook is not a UTF-8 text file.");

    LoadedPlaybook loaded;
    loaded.parsed = playbook::parse_playbook(bytes);
    // The hash is taken from the parsed form, so a difference in bytes that leaves no trace there
    // does not change it.
    loaded.hash = parsed_playbook_hash(loaded.parsed);
    loaded.file_name = canonical->filename().string();
    loaded.path = canonical_text;
    return loaded;
}

Result<LoadedPlaybook> load_approved_playbook(std::string_view path, TrustRegistry& trust)
{
    LoadedPlaybook loaded = OSTREL_TRY(load_playbook_file(path));
    // Comes before the trust check, which may write to the registry: a playbook with errors must
    // not get a path recorded.
    if (!loaded.parsed.errors.empty())
        return fail("This playbook has format errors. Fix them and approve it again.");
    switch (check_playbook_trust(trust, loaded.path, loaded.hash).kind) {
    case TrustStateKind::Approved: return loaded;
    case TrustStateKind::Changed: return fail("This playbook changed since it was approved. Review and approve it first.");
    case TrustStateKind::Unapproved: break;
    }
    return fail("This playbook is not approved on this computer. Review and approve it first.");
}

Result<void> approve_playbook_file(std::string_view path, std::string_view expected_hash, TrustRegistry& trust)
{
    const LoadedPlaybook loaded = OSTREL_TRY(load_playbook_file(path));
    if (!loaded.parsed.errors.empty())
        return fail("This playbook has format errors. Fix them before approving.");
    // If the preview showed hash A and the file now gives B, nothing is approved.
    if (loaded.hash != expected_hash)
        return fail("The playbook changed since the preview. Review it again.");
    if (auto approved = approve_playbook(trust, loaded.path, loaded.parsed); !approved) {
        static const auto logger = log::get("ostrel_lib::commands::playbook");
        // The cause goes to the debug line alone.
        logger->warn("playbook approval not saved");
        logger->debug("playbook approval not saved: {}", approved.error().message());
        return fail("The approval could not be saved.");
    }
    return ok();
}

} // namespace ostrel::trust
