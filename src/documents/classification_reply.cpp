/*
 * Merges a JSON classification reply into a memory block, ignoring members that are missing or of
 * the wrong type instead of failing. Text values pass a normalizer or the snippet clipper before
 * they are stored. The block is taken by value and returned in the outcome, next to an optional
 * summary.
 */
#include "documents/document_details.hpp"
#include "document_memory/memory_normalizers.hpp"
#include "document_memory/prompt_snippet.hpp"

namespace ostrel::documents {
namespace {

using document_memory::clip_prompt_snippet;
using document_memory::normalize_document_type;
using document_memory::normalize_language_code;

// The pointer refers into the reply, so it is valid only while the reply lives unchanged.
const nlohmann::ordered_json* string_member(const nlohmann::ordered_json& reply, const char* key)
{
    const auto found = reply.find(key);
    return found != reply.end() && found->is_string() ? &*found : nullptr;
}

// A value the normalizer turned down leaves the field as it was; it does not clear it.
void apply_normalized(std::optional<std::string>& field, const std::optional<std::string>& value, bool keep_existing)
{
    if (!value || (keep_existing && field))
        return;
    field = value;
}

} // namespace

ClassificationOutcome apply_classification_reply(const nlohmann::ordered_json& reply, DocumentMemoryBlock block,
                                                 bool keep_existing)
{
    ClassificationOutcome outcome{std::move(block), std::nullopt};
    // A reply that is an array, string or null returns the block untouched and no summary.
    if (!reply.is_object())
        return outcome;
    DocumentMemoryBlock& memory = outcome.block;
    if (const auto* type = string_member(reply, "type"))
        apply_normalized(memory.document_type, normalize_document_type(type->get_ref<const std::string&>()), keep_existing);
    if (const auto* language = string_member(reply, "language"))
        apply_normalized(memory.language, normalize_language_code(language->get_ref<const std::string&>()), keep_existing);
    if (const auto* tone = string_member(reply, "tone"))
        apply_normalized(memory.tone, normalize_document_type(tone->get_ref<const std::string&>()), keep_existing);

    // With keep_existing the constraints stay as they are, even when the block has none yet.
    if (!keep_existing) {
        const auto constraints = reply.find("constraints");
        if (constraints != reply.end() && constraints->is_array()) {
            std::vector<std::string> kept;
            for (const nlohmann::ordered_json& item : *constraints) {
                // Counts accepted entries, so items that are not strings or clip to nothing do not
                // use up one of the ten places.
                if (kept.size() == 10)
                    break;
                if (!item.is_string())
                    continue;
                std::string clipped = clip_prompt_snippet(item.get_ref<const std::string&>(), 200);
                if (!clipped.empty())
                    kept.push_back(std::move(clipped));
            }
            // Replaces the old list whole; an array without a usable item therefore empties it.
            memory.constraints = std::move(kept);
        }
    }

    // Read whatever keep_existing says, because the summary is handed back beside the block and
    // overwrites nothing here.
    if (const auto* summary = string_member(reply, "summary")) {
        std::string clipped = clip_prompt_snippet(summary->get_ref<const std::string&>(), 600);
        if (!clipped.empty())
            outcome.summary = std::move(clipped);
    }
    return outcome;
}

} // namespace ostrel::documents
