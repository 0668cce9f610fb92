#pragma once

// What every converter gives back, and what it is given.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/assets/image_assets.hpp"

namespace ostrel::convert {

// Set by the import command when it stops waiting; the DOCX, PDF and ODT converters stop with
// "Conversion cancelled" when they see it. Shared by the command and the blocking work, which
// may outlive the command's wait.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline CancelFlag new_cancel_flag() { return std::make_shared<std::atomic<bool>>(false); }

// The office converters read a reviewed document as its accepted text, and say so.
inline constexpr std::string_view kTrackedChangesWarning =
    "The document contains tracked changes; it was converted as if all changes were accepted";

// Sets the flag when the command's state ends, whichever way it ends.
class CancelOnExit {
public:
    explicit CancelOnExit(CancelFlag flag) : m_flag(std::move(flag)) {}
    ~CancelOnExit() { m_flag->store(true); }
    CancelOnExit(const CancelOnExit&) = delete;
    CancelOnExit& operator=(const CancelOnExit&) = delete;

private:
    CancelFlag m_flag;
};

struct ConversionResult {
    std::string title;
    std::string markdown; // the body, without front matter
    std::string source_format; // the converting format's extension ("htm" converts as "html")
    std::string source_path; // the source path as received, as lossy text, not normalised
    std::vector<std::string> warnings;
    std::vector<ImageAsset> images; // in order of first appearance
};

// The inputs the dispatch hands to a converter.
struct ConverterInput {
    std::filesystem::path source_path;
    std::string fallback_title;    // the file stem when it is UTF-8, else "Untitled"
    std::string source_path_text;  // lossy text of the whole path
    CancelFlag cancel;             // for the DOCX, PDF and ODT converters
};

} // namespace ostrel::convert
