#include "window/file_drag_tracker.hpp"

#include <utility>

namespace ostrel {

std::string_view file_drag_kind_name(FileDragKind kind)
{
    switch (kind) {
    case FileDragKind::Enter:
        return "enter";
    case FileDragKind::Over:
        return "over";
    case FileDragKind::Leave:
        return "leave";
    case FileDragKind::Drop:
        return "drop";
    }
    return "over";
}

FileDragTracker::FileDragTracker(Emit emit) : m_emit(std::move(emit)) {}

bool FileDragTracker::motion(int x, int y)
{
    m_leave_pending = false;
    m_x = x;
    m_y = y;
    if (!m_paths) {
        bool ask = !m_data_requested;
        m_data_requested = true;
        return ask;
    }
    if (m_paths->empty())
        return false;
    m_emit(m_entered ? FileDragKind::Over : FileDragKind::Enter, *m_paths, x, y);
    m_entered = true;
    return false;
}

void FileDragTracker::data_received(std::vector<std::string> paths)
{
    if (m_paths)
        return; // the window and the web view may both have asked; the first answer counts
    m_paths = std::move(paths);
    if (m_paths->empty()) {
        if (m_drop_pending)
            reset();
        return;
    }
    if (m_drop_pending) {
        auto paths_copy = *m_paths;
        int x = m_x, y = m_y;
        reset();
        m_emit(FileDragKind::Drop, paths_copy, x, y);
        return;
    }
    m_emit(FileDragKind::Enter, *m_paths, m_x, m_y);
    m_entered = true;
}

void FileDragTracker::leave()
{
    m_leave_pending = true;
}

void FileDragTracker::leave_settled()
{
    if (!m_leave_pending || m_drop_pending)
        return;
    bool entered = m_entered;
    auto paths = m_paths.value_or(std::vector<std::string>{});
    int x = m_x, y = m_y;
    reset();
    if (entered)
        m_emit(FileDragKind::Leave, paths, x, y);
}

bool FileDragTracker::drop(int x, int y)
{
    m_leave_pending = false;
    m_x = x;
    m_y = y;
    if (!m_paths) {
        m_drop_pending = true;
        bool ask = !m_data_requested;
        m_data_requested = true;
        return ask;
    }
    auto paths = *m_paths;
    reset();
    if (!paths.empty())
        m_emit(FileDragKind::Drop, paths, x, y);
    return false;
}

void FileDragTracker::reset()
{
    m_data_requested = false;
    m_paths.reset();
    m_entered = false;
    m_leave_pending = false;
    m_drop_pending = false;
}

} // namespace ostrel
