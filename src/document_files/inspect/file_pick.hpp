#pragma once

// The three file dialogs the page asks for, with their fixed titles, and what a pick does: every
// picked path is granted in the write guard before the page sees it, so the commands that later
// write there (saving, exporting, generating into a folder) accept it. A picked file is granted
// for the run and remembered in the gesture registry; a picked folder is granted, with everything
// under it, for the run only.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/file_dialogs.hpp"
#include "util/record_fields.hpp"
#include "util/result.hpp"

namespace ostrel {

class Runtime;
class WriteGuard;

enum class OpenPickKind { Document, Playbook, Table };
enum class SavePickKind { Document, SaveAs, ExportHtml, ExportPdf };

// The names the page sends, in the order of the enums.
inline constexpr std::array<std::string_view, 3> k_open_pick_kind_names = {"document", "playbook", "table"};
inline constexpr std::array<std::string_view, 4> k_save_pick_kind_names = {"document", "save_as", "export_html",
                                                                          "export_pdf"};

template <>
struct EnumNames<OpenPickKind> {
    static constexpr const auto& names = k_open_pick_kind_names;
};
template <>
struct EnumNames<SavePickKind> {
    static constexpr const auto& names = k_save_pick_kind_names;
};

// "Open Document", "Choose a playbook", "Choose a table".
std::string_view dialog_title(OpenPickKind kind);
// "Save Document", "Save As", "Export as HTML", "Export as PDF".
std::string_view dialog_title(SavePickKind kind);
inline constexpr std::string_view k_folder_dialog_title = "Choose output folder";

// Each operation shows its dialog on the runtime's blocking pool and waits for it, then gives the
// picked path in display form, or nothing when the user cancelled (the guard is then unchanged).
// The starting folder, proposed name and filters go to the dialog unchanged. Failures, with the
// guard unchanged: "<Open|Save|Folder> dialog task failed: <reason>" when no dialog could be
// shown; "<Open|Save|Folder> dialog returned a non-path target: <cause>" for a URI that names no
// local file. A path the guard cannot resolve is given all the same, but not granted.
Result<std::optional<std::string>> pick_open_path(Runtime& runtime, FileDialogs& dialogs, WriteGuard& guard,
                                                  OpenPickKind kind, std::optional<std::string> default_dir,
                                                  std::vector<DialogFilter> filters);

// Fails before any dialog opens with "Default file name may not start with a dot" when
// `default_name` begins with "." (an empty name is passed on as it is).
Result<std::optional<std::string>> pick_save_path(Runtime& runtime, FileDialogs& dialogs, WriteGuard& guard,
                                                  SavePickKind kind, std::optional<std::string> default_name,
                                                  std::optional<std::string> default_dir,
                                                  std::vector<DialogFilter> filters);

Result<std::optional<std::string>> pick_output_folder(Runtime& runtime, FileDialogs& dialogs, WriteGuard& guard,
                                                      std::optional<std::string> default_dir);

// The local path a dialog's URI names ("file:///home/me/a%20b.md" → "/home/me/a b.md"). Fails
// with GLib's reason for any other URI (another scheme, a remote host, a relative URI).
Result<std::filesystem::path> local_path_of_uri(std::string_view uri);

} // namespace ostrel
