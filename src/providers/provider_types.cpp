/*
 * Maps provider and workload enum values to fixed texts that stay valid for the whole run.
 */
#include "providers/llm_provider.hpp"

namespace ostrel::providers {

std::string_view wire_name(ProviderType type) { return type == ProviderType::Local ? "Local" : "Cloud"; }

std::string_view display_name(ProviderType type) { return type == ProviderType::Local ? "local" : "cloud"; }

std::string_view wire_name(WorkloadKind kind)
{
    switch (kind) {
    case WorkloadKind::ShortTurn: return "ShortTurn";
    case WorkloadKind::AgentTurn: return "AgentTurn";
    // Leaves the switch for the final return, which also answers for values outside the enum.
    case WorkloadKind::BatchTransform: break;
    }
    return "BatchTransform";
}

} // namespace ostrel::providers
