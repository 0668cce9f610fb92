#pragma once

// Turns GTK's drag-destination signals for a drag of files over the window into the page's four
// drag events: enter, over, leave and drop, each with the dragged paths and the pointer.
//
// GTK tells the paths only after the window asks for the drag's data, and it sends a leave just
// before every drop; so the tracker asks for the data on the first motion, holds back motions until
// the paths are known, and treats a leave as final only when no drop followed it in the same turn
// of the main loop (the window calls `leave_settled` from an idle callback). A drop that arrives
// before the paths is completed when they do. Pure state, no GTK: main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

enum class FileDragKind { Enter, Over, Leave, Drop };

// "enter", "over", "leave" or "drop": the suffix of the page's "window:drag-<kind>" event.
std::string_view file_drag_kind_name(FileDragKind kind);

class FileDragTracker {
public:
    using Emit = std::function<void(FileDragKind, const std::vector<std::string>& paths, int x, int y)>;

    explicit FileDragTracker(Emit emit);

    // The pointer moved over the window. True when the caller must ask GTK for the drag's data
    // (once per drag).
    bool motion(int x, int y);
    // The drag's data arrived: the local paths it names (a drag of no local file carries none).
    void data_received(std::vector<std::string> paths);
    // GTK's leave; `leave_settled` later decides whether it was the end of the drag.
    void leave();
    void leave_settled();
    // The files were dropped at (x, y). True when the caller must ask GTK for the data first.
    bool drop(int x, int y);
    // A drop is waiting for the drag's data.
    bool drop_pending() const { return m_drop_pending; }

private:
    void reset();

    Emit m_emit;
    bool m_data_requested = false;
    std::optional<std::vector<std::string>> m_paths;
    bool m_entered = false;
    bool m_leave_pending = false;
    bool m_drop_pending = false;
    int m_x = 0;
    int m_y = 0;
};

} // namespace ostrel
