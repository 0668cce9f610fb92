/*
 * Turns a page's asynchronous answer into a blocking call. `show` records the open dialog in
 * `m_open`, emits its event and then sleeps on `m_changed`, while `list` and `answer` come in from
 * other threads and must name the open dialog's id. `answer` checks the path, stores it in
 * `m_open` and wakes `show`, which alone clears `m_open` and emits the closing event. `m_mutex`
 * guards `m_open` and `m_page_connected`; it is let go around events and most file system work.
 */
#include "shell/http/bridge_file_dialogs.hpp"

#include <algorithm>
#include <cctype>

#include "shell/http/bridge_sessions.hpp"

namespace ostrel {

namespace {

std::string_view kind_name(DialogKind kind)
{
    switch (kind) {
    case DialogKind::OpenFile: return "open";
    case DialogKind::SaveFile: return "save";
    case DialogKind::PickFolder: return "folder";
    }
    return "open";
}

// Lower-cases byte by byte, for sorting only. The lambda takes an unsigned char because
// `std::tolower` is undefined for negative values, which a plain char of a UTF-8 name can have.
std::string folded(const std::string& text)
{
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The error_code overload does not throw on a file system error: a path that cannot be looked at
// counts as no folder.
bool is_folder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

BridgeFileDialogs::BridgeFileDialogs(Emit emit, std::filesystem::path home) : m_emit(std::move(emit)), m_home(std::move(home)) {}

// `show` calls `page_connected` with `m_mutex` held, so it must return quickly and must not call
// back into this object.
void BridgeFileDialogs::attach(std::function<bool()> page_connected)
{
    std::lock_guard lock(m_mutex);
    m_page_connected = std::move(page_connected);
}

void BridgeFileDialogs::detach()
{
    {
        std::lock_guard lock(m_mutex);
        m_page_connected = nullptr;
    }
    // Wakes a waiting `show` at once, which finds `m_page_connected` empty and fails, instead of
    // at its next half-second look.
    m_changed.notify_all();
}

Result<DialogAnswer> BridgeFileDialogs::show(const DialogRequest& request)
{
    std::unique_lock lock(m_mutex);
    if (!m_page_connected || !m_page_connected())
        return fail("no page is open in a browser to show the file dialog");
    if (m_open)
        return fail("another file dialog is already open in the page");
    auto id = make_bridge_secret().substr(0, 16);
    // Set before the event goes out, so that the page's first `list` or `answer` already finds its
    // id. It also makes a second `show` fail while this one waits.
    m_open = Open{id, request.kind, std::nullopt};

    std::filesystem::path start = m_home;
    // A relative, missing or unreadable default folder is passed over without an error, and the
    // dialog starts in the home folder.
    if (request.default_dir && std::filesystem::path(*request.default_dir).is_absolute() && is_folder(*request.default_dir))
        start = std::filesystem::path(*request.default_dir).lexically_normal();
    nlohmann::json filters = nlohmann::json::array();
    for (const auto& filter : request.filters)
        filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
    nlohmann::ordered_json event{{"id", id},
                                 {"kind", kind_name(request.kind)},
                                 {"title", request.title},
                                 {"start", start.string()},
                                 {"home", m_home.string()},
                                 {"name", request.default_name.value_or("")},
                                 {"filters", filters}};
    // Emitted without the lock, so a page that answers at once is not held up. Such an answer is
    // kept in `m_open` and found by the loop's first pass.
    lock.unlock();
    m_emit("bridge:file-dialog", nlohmann::json(event));
    lock.lock();

    // A page that reloads is gone for a moment and comes back; only a long absence cancels.
    auto page_seen = std::chrono::steady_clock::now();
    Result<DialogAnswer> result = DialogAnswer(DialogCancelled{});
    while (true) {
        // Looked at before the connection, so an answer already stored wins over a bridge that
        // stops or a page that has gone.
        if (m_open->answer) {
            result = *m_open->answer;
            break;
        }
        if (!m_page_connected) {
            result = fail("the page closed before the dialog was answered");
            break;
        }
        auto now = std::chrono::steady_clock::now();
        // Each sighting restarts the count: a page away for 10 s and back has the full 15 s again
        // at its next absence. Leaving the loop by the break below keeps the initial result, a
        // cancel.
        if (m_page_connected())
            page_seen = now;
        else if (now - page_seen > k_page_gone_after)
            break; // cancelled
        // The wait releases the lock, which lets `answer` and `detach` in. It is limited to 500 ms
        // because nothing here signals `m_changed` when a page connects or leaves; that is only
        // found by asking again.
        m_changed.wait_for(lock, std::chrono::milliseconds(500));
    }
    m_open.reset();
    lock.unlock();
    m_emit("bridge:file-dialog-closed", nlohmann::json{{"id", id}});
    return result;
}

Result<nlohmann::ordered_json> BridgeFileDialogs::list(const std::string& id, const std::string& folder) const
{
    {
        // Held for the id check alone: a slow folder must not block `answer` or the waiting
        // `show`.
        std::lock_guard lock(m_mutex);
        if (!m_open || m_open->id != id)
            return fail("This dialog is no longer open.");
    }
    std::filesystem::path path(folder);
    if (!path.is_absolute())
        return fail("Type a full path, beginning with /.");
    path = path.lexically_normal();
    std::error_code error;
    std::filesystem::directory_iterator entries(path, std::filesystem::directory_options::skip_permission_denied, error);
    if (error)
        return fail("The folder ", path.string(), " cannot be read: ", error.message(), ".");

    struct Entry {
        std::string name;
        bool folder = false;
    };
    std::vector<Entry> found;
    bool truncated = false;
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        // Tested before adding, so a folder of exactly 5000 entries is not marked truncated and
        // the 5001st marks it. The entries kept are the first the system gives, not the first by
        // name, since sorting comes later.
        if (found.size() == k_most_entries) {
            truncated = true;
            break;
        }
        // An entry whose kind cannot be read is listed as a file rather than failing the whole
        // listing.
        std::error_code kind_error;
        found.push_back({it->path().filename().string(), it->is_directory(kind_error)});
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        auto left = folded(a.name), right = folded(b.name);
        // Names equal but for case are ordered by their bytes, "README" before "Readme", so the
        // order does not depend on the one the folder was read in.
        return left != right ? left < right : a.name < b.name;
    });
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    for (const auto& entry : found)
        listed.push_back({{"name", entry.name}, {"folder", entry.folder}});
    auto text = path.string();
    // Normalising "/data/a/../b/" gives "/data/b/", whose `parent_path` would be "/data/b" itself.
    // Without the slash the parent is "/data". The root keeps its slash and gets a null parent.
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    std::filesystem::path parent = std::filesystem::path(text).parent_path();
    return nlohmann::ordered_json{{"path", text},
                                  {"parent", text == "/" ? nlohmann::ordered_json() : nlohmann::ordered_json(parent.string())},
                                  {"entries", std::move(listed)},
                                  {"truncated", truncated}};
}

Result<DialogAnswer> BridgeFileDialogs::checked_answer(DialogKind kind, const std::string& typed) const
{
    std::filesystem::path path(typed);
    if (!path.is_absolute())
        return fail("Type a full path, beginning with /.");
    path = path.lexically_normal();
    std::error_code error;
    switch (kind) {
    case DialogKind::PickFolder:
        if (!is_folder(path))
            return fail("There is no folder at ", path.string(), ".");
        break;
    case DialogKind::OpenFile:
        if (!std::filesystem::is_regular_file(path, error))
            return fail("There is no file at ", path.string(), ".");
        break;
    case DialogKind::SaveFile:
        // "/data/new/" has no file name after its last slash and is refused here. For
        // "/data/new.txt" only "/data" must exist; the file itself need not.
        if (!path.has_filename())
            return fail("Type a file name.");
        if (is_folder(path))
            return fail(path.string(), " is a folder; type a file name.");
        if (!is_folder(path.parent_path()))
            return fail("There is no folder at ", path.parent_path().string(), ".");
        break;
    }
    return DialogAnswer(DialogPickedPath{path});
}

Result<void> BridgeFileDialogs::answer(const std::string& id, const std::optional<std::string>& path)
{
    std::unique_lock lock(m_mutex);
    if (!m_open || m_open->id != id)
        return fail("This dialog is no longer open.");
    auto kind = m_open->kind;
    // The checks touch the disk, so they run unlocked, with the kind copied out first.
    lock.unlock();
    Result<DialogAnswer> answer = DialogAnswer(DialogCancelled{});
    if (path)
        answer = checked_answer(kind, *path);
    // A refused path leaves the dialog open: `show` goes on waiting and the page may send another.
    if (!answer)
        return fail(answer.error());
    lock.lock();
    // The dialog may have ended during the checks, and another may even have opened; the id keeps
    // this answer from reaching the wrong one.
    if (!m_open || m_open->id != id)
        return fail("This dialog is no longer open.");
    m_open->answer = *answer;
    lock.unlock();
    m_changed.notify_all();
    return {};
}

} // namespace ostrel
