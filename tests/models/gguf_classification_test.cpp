// The classification of a model file as one table of small headers: the rule order, the chat
// template, the two unusable reasons, the prefix families, and a vector width too large for 32 bits.

#include "models/gguf_classification.hpp"

#include <gtest/gtest.h>

namespace ostrel::models {
namespace {

// Checks how a GGUF header and a name hint map to a model kind, on headers built field by field,
// so no bytes are parsed here. header() leaves the fields it is not given absent, with_template()
// sets the template flag on such a header, and embedding() builds a result to compare with. The
// first test runs one table through a loop, and a mismatch in one row does not stop the rows after
// it. The second test pins the text names of four kinds.
GgufHeaderInfo header(std::string architecture, std::optional<std::uint32_t> pooling = std::nullopt,
                      std::optional<std::uint64_t> width = std::nullopt, std::optional<std::string> name = std::nullopt)
{
    GgufHeaderInfo info;
    info.architecture = std::move(architecture);
    info.pooling_type = pooling;
    info.embedding_length = width;
    info.name = std::move(name);
    return info;
}

// Takes the header by value and returns the changed copy, so it can wrap a header(...) call inside
// a table row.
GgufHeaderInfo with_template(GgufHeaderInfo info)
{
    info.has_chat_template = true;
    return info;
}

// The parameters are not in the order of the fields: the braces fill pooling, query prefix,
// document prefix, dimensions and known by position. Leaving out query and document expects a
// result without prefixes, as in the bge row, where known is still true.
EmbeddingModelKind embedding(std::string pooling, std::uint32_t dimensions, bool known,
                             std::optional<std::string> query = std::nullopt,
                             std::optional<std::string> document = std::nullopt)
{
    return EmbeddingModelKind{std::move(pooling), std::move(query), std::move(document), dimensions, known};
}

TEST(GgufClassification, KindsByRuleOrderReasonsAndPrefixFamilies)
{
    const UnusableEmbeddingKind no_width{std::string(kNoDimensionalityReason)};
    const UnusableEmbeddingKind bad_pooling{std::string(kUnusablePoolingReason)};
    struct Case {
        const char* what;
        GgufHeaderInfo header;
        std::string hint;
        GgufClassification expected;
    };
    // The bert rows show the order of the checks: with neither width nor pooling the width reason
    // is given, with a width of 384 the pooling one. 1ULL << 32 is 4294967296, one more than the
    // 32-bit dimensions can hold, so it is treated like an absent width and not cut to 0. The
    // same5-model row contains e5 but not as a word of its own, so known stays false.
    const Case cases[] = {
        {"chat architecture in any case", header("LLaMA"), "org/model", ChatModelKind{}},
        {"an architecture outside both lists", header("llama4"), "org/model", UnknownModelKind{}},
        {"a pooling type decides before the chat list", header("qwen3", 3, 1024), "org/model",
         embedding("last", 1024, false)},
        {"an embedding architecture without pooling", header("bert", std::nullopt, 384), "org/model", bad_pooling},
        {"the width is tested first", header("bert"), "org/model", no_width},
        {"pooling none", header("bert", 0, 384), "org/model", bad_pooling},
        {"pooling rank", header("bert", 4, 384), "org/model", bad_pooling},
        {"a width beyond 32 bits", header("bert", 1, 1ULL << 32), "org/model", no_width},
        {"Embed in the general name", header("newarch", std::nullopt, 768, "Some-Embed-Model"), "org/model",
         bad_pooling},
        {"embed in the name hint alone counts for nothing", header("newarch"), "org/embed", UnknownModelKind{}},
        {"nomic by its hint", header("bert", 1, 768), "org/nomic-embed-text",
         embedding("mean", 768, true, "search_query: ", "search_document: ")},
        {"nomic by its architecture", header("Nomic-BERT", 1, 768), "org/model",
         embedding("mean", 768, true, "search_query: ", "search_document: ")},
        {"e5", header("xlm-roberta", 1, 1024), "intfloat/multilingual-e5-large",
         embedding("mean", 1024, true, "query: ", "passage: ")},
        {"nomic before e5", header("bert", 1, 768), "org/nomic-embed-e5-base",
         embedding("mean", 768, true, "search_query: ", "search_document: ")},
        {"bge by the general name", header("xlm-roberta", 2, 1024, "BGE M3"), "org/anything",
         embedding("cls", 1024, true)},
        {"e5 inside another word", header("bert", 1, 384), "org/same5-model", embedding("mean", 384, false)},
        // A chat template makes a chat model of an architecture no list names; the embedding
        // rules still come first.
        {"smollm3 with a chat template", with_template(header("smollm3", std::nullopt, 2048)), "HuggingFaceTB/SmolLM3-3B",
         ChatModelKind{}},
        {"a new architecture with a template", with_template(header("lfm2")), "org/model", ChatModelKind{}},
        {"a template beside a pooling type", with_template(header("qwen3", 3, 1024)), "org/model",
         embedding("last", 1024, false)},
        {"a template on an embedding architecture", with_template(header("bert", std::nullopt, 384)), "org/model",
         bad_pooling},
        {"a template and embed in the general name", with_template(header("newarch", std::nullopt, 768, "X-Embed")),
         "org/model", bad_pooling},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify_gguf_model(c.header, c.hint), c.expected) << c.what;
}

TEST(GgufClassification, KindNames)
{
    EXPECT_EQ(classification_kind_name(ChatModelKind{}), "chat");
    EXPECT_EQ(classification_kind_name(embedding("mean", 1, false)), "embedding");
    EXPECT_EQ(classification_kind_name(UnusableEmbeddingKind{}), "embedding_unusable");
    EXPECT_EQ(classification_kind_name(UnknownModelKind{}), "unknown");
}

} // namespace
} // namespace ostrel::models
