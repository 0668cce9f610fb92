#pragma once

// The input of execute_ostrel, read with record_reader.hpp's rules: the id of the Ostrel to run
// and the values of its variables, kept as the JSON the model sent. Whether the id names a
// recipe and whether the recipe's variables are all there is the tool's business, not the
// reader's.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::chat_tools {

struct ExecuteOstrelInput {
    std::string ostrel_id;
    std::map<std::string, nlohmann::ordered_json> variables; // empty when the key is missing

    bool operator==(const ExecuteOstrelInput&) const = default;
};

Result<ExecuteOstrelInput> deserialize_execute_ostrel_input(const nlohmann::ordered_json& value);

} // namespace ostrel::chat_tools
