#pragma once

// One chat turn's worth of context for tool calls in tests: a working copy of a document and
// the turn's counters, lent to execute_tool_call for each call.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "chat_tools/tool_dispatch.hpp"

namespace ostrel::chat_tools::testing {

struct ToolCallTurn {
    explicit ToolCallTurn(std::string content) { working_copy.content = std::move(content); }

    ToolCallOutcome call(std::string_view tool, std::string_view input_json, std::uint64_t max_result_chars = 8000)
    {
        ToolCallContext context{.working_copy = working_copy,
                                .max_result_chars = max_result_chars,
                                .ostrel_calls = ostrel_calls,
                                .shown_images = shown_images};
        return execute_tool_call(tool, nlohmann::ordered_json::parse(input_json), "call-1", context);
    }

    DocumentWorkingCopy working_copy;
    std::uint32_t ostrel_calls = 0;
    ShownImages shown_images;
};

} // namespace ostrel::chat_tools::testing
