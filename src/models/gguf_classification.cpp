/*
 * Checks run from the strongest evidence to the weakest, and the first rule that applies returns.
 * Headers that look like embedding models go through classify_candidate, which alone produces the
 * embedding and unusable results. One family table serves both that step and
 * is_known_embedding_family, so a change to it affects both. The name tables are lower case and
 * compared exactly, so text is lower-cased before it reaches them.
 */
#include "models/gguf_classification.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "util/str_cat.hpp"
#include "util/text_case.hpp"

namespace ostrel::models {

namespace {

constexpr std::array<std::string_view, 5> kEmbeddingArchitectures = {"bert", "roberta", "nomic-bert", "xlm-roberta",
                                                                     "jina-bert-v2"};

constexpr std::array<std::string_view, 28> kChatArchitectures = {
    "llama",  "qwen2",    "qwen3",    "qwen2moe", "qwen3moe",   "mistral", "mixtral",   "gemma",    "gemma2", "gemma3",
    "phi2",   "phi3",     "phimoe",   "falcon",   "gptneox",    "stablelm", "starcoder2", "command-r", "cohere", "cohere2",
    "deepseek2", "olmo",  "olmo2",    "granite",  "internlm2",  "baichuan", "gpt2",       "exaone",
};

struct PrefixFamily {
    // The bge and gte family fills all six places; a seventh needle needs a larger array.
    std::array<std::string_view, 6> needles; // empty entries are unused
    // None in a listed family means that it takes no prefix; prefixes_known tells this apart from
    // a name that matches no family.
    std::optional<std::string_view> query_prefix;
    std::optional<std::string_view> document_prefix;
};

// Tested in this order; the first family whose needle the name text contains wins.
const std::array<PrefixFamily, 3> kPrefixFamilies = {{
    {{"nomic-embed"}, "search_query: ", "search_document: "},
    {{"multilingual-e5", "e5-small", "e5-base", "e5-large"}, "query: ", "passage: "},
    {{"bge-", "bge_", "bge m", "gte-base", "gte-large", "gte-small"}, std::nullopt, std::nullopt},
}};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Type 0 and those above 3 give none, which makes the candidate unusable.
std::optional<std::string> pooling_name(std::uint32_t pooling_type)
{
    switch (pooling_type) {
    case 1: return "mean";
    case 2: return "cls";
    case 3: return "last";
    default: return std::nullopt;
    }
}

const PrefixFamily* prefix_family(std::string_view architecture, std::string_view name_text)
{
    // The architecture outranks the name, so the nomic family must stay first in the table.
    if (architecture == "nomic-bert")
        return &kPrefixFamilies[0];
    for (const auto& family : kPrefixFamilies)
        for (auto needle : family.needles)
            if (!needle.empty() && name_text.find(needle) != std::string_view::npos)
                return &family;
    return nullptr;
}

std::optional<std::string> optional_text(std::optional<std::string_view> text)
{
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

GgufClassification classify_candidate(const GgufHeaderInfo& header, std::string_view architecture,
                                      std::string_view name_hint)
{
    // The range check must precede the narrowing below: a width of 4294967296 would become 0. A
    // header lacking both width and pooling reports the width.
    const auto width = header.embedding_length;
    if (!width || *width == 0 || *width > std::numeric_limits<std::uint32_t>::max())
        return UnusableEmbeddingKind{std::string(kNoDimensionalityReason)};
    auto pooling = header.pooling_type ? pooling_name(*header.pooling_type) : std::nullopt;
    if (!pooling)
        return UnusableEmbeddingKind{std::string(kUnusablePoolingReason)};

    EmbeddingModelKind embedding{*pooling, std::nullopt, std::nullopt, static_cast<std::uint32_t>(*width), false};
    // The space keeps a hint ending in "e5" and a name starting with "-base" from forming
    // "e5-base".
    const auto name_text = str_cat(ascii_lowercase(name_hint), " ", ascii_lowercase(header.name.value_or("")));
    if (const auto* family = prefix_family(architecture, name_text)) {
        embedding.query_prefix = optional_text(family->query_prefix);
        embedding.document_prefix = optional_text(family->document_prefix);
        embedding.prefixes_known = true;
    }
    return embedding;
}

} // namespace

bool is_known_embedding_family(std::string_view model_name)
{
    // With no architecture to go by, only the needles decide.
    return prefix_family("", ascii_lowercase(model_name)) != nullptr;
}

std::string_view classification_kind_name(const GgufClassification& classification)
{
    // Indexed by the variant's alternative, so the order must match GgufClassification: index 2 is
    // UnusableEmbeddingKind.
    static constexpr std::array<std::string_view, 4> kNames = {"chat", "embedding", "embedding_unusable", "unknown"};
    return kNames[classification.index()];
}

GgufClassification classify_gguf_model(const GgufHeaderInfo& header, std::string_view name_hint)
{
    const auto architecture = ascii_lowercase(header.architecture);
    // The header's pooling type decides before any name.
    if (header.pooling_type || is_one_of(kEmbeddingArchitectures, architecture))
        return classify_candidate(header, architecture, name_hint);
    if (is_one_of(kChatArchitectures, architecture))
        return ChatModelKind{};
    // A "llama" file with "embed" in its name has already returned as chat. A match here has no
    // pooling type, so the candidate comes back unusable. The hint is not searched for "embed".
    const auto names = str_cat(architecture, " ", ascii_lowercase(header.name.value_or("")));
    if (names.find("embed") != std::string::npos)
        return classify_candidate(header, architecture, name_hint);
    // Newer architectures arrive faster than any list of names: a file that carries a chat
    // template (and, by the first rule, no pooling type) holds a model made to chat.
    if (header.has_chat_template)
        return ChatModelKind{};
    return UnknownModelKind{};
}

} // namespace ostrel::models
