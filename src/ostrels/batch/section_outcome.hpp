#pragma once

// What one model call of a batch run gave: the answer text, or the failure message.

#include <cstdint>
#include <string>

namespace ostrel::batch {

struct SectionOutcome {
    enum class Kind : std::uint8_t { Succeeded, Failed };

    Kind kind = Kind::Succeeded;
    std::string text; // the answer when it succeeded, the failure message when it failed

    static SectionOutcome succeeded(std::string answer) { return {Kind::Succeeded, std::move(answer)}; }
    static SectionOutcome failed(std::string message) { return {Kind::Failed, std::move(message)}; }

    bool ok() const { return kind == Kind::Succeeded; }
    bool operator==(const SectionOutcome&) const = default;
};

} // namespace ostrel::batch
