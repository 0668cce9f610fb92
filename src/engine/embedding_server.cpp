/*
 * Runs one local server process for embedding models and turns texts into vectors through its HTTP
 * interface. A provider holds the model's name and prefixes plus a shared handle to the engine;
 * each embedding call asks the handle for a running server of that model, starting or replacing it
 * when needed, then posts the texts in batches and puts the replies back in input order. One mutex
 * serialises starts, and a second guards the record of the current process. Asking for another
 * model stops the present one, so providers of different models take turns with the same process.
 */
#include "engine/embedding_server.hpp"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/memory_fit.hpp"
#include "shell/app.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_reader.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::engine {

namespace {

auto logger() { return log::get("ostrel_lib::engine::embedding_server"); }

constexpr const char* kLabel = "embed-engine";
constexpr int kStartAttempts = 3;
// Generous: a batch of 32 long chunks on a slow processor takes a while, but a server that has
// wedged must not hold indexing and search forever.
constexpr auto kRequestTimeout = std::chrono::minutes(10);

std::string not_downloaded(std::string_view model_name)
{
    return str_cat("embedding model '", model_name, "' is not downloaded — open Settings → Models");
}

Result<InstalledModel> find_embedding_model(App& app, std::string_view model_name)
{
    auto folder = OSTREL_TRY(models_dir(app));
    auto model = find_installed_model(folder, model_name);
    if (!model)
        return fail(not_downloaded(model_name));
    if (model->metadata.role != models::ModelRole::Embedding)
        return fail("model '", model_name, "' is not an embedding model");
    return std::move(*model);
}

class LocalEmbeddingProvider final : public EmbeddingProvider {
public:
    explicit LocalEmbeddingProvider(LocalEmbedder embedder) : m_embedder(std::move(embedder)) {}

    Result<std::vector<EmbeddingVector>> embed_texts(const std::vector<std::string>& texts) override
    {
        return embed_via_sidecar(m_embedder, texts, m_embedder.document_prefix);
    }

    Result<EmbeddingVector> embed_text(const std::string& text) override
    {
        auto vectors = OSTREL_TRY(embed_via_sidecar(m_embedder, {text}, m_embedder.query_prefix));
        if (vectors.empty())
            return fail("No embedding returned");
        return std::move(vectors.front());
    }

    // Goes the whole way of a search query, so it can start the server or replace one serving
    // another model, and blocks for as long as that takes.
    bool probe() override { return embed_text("test").has_value(); }

private:
    LocalEmbedder m_embedder;
};

} // namespace

EmbeddingEngineHandle::EmbeddingEngineHandle(App& app, platform::SystemMemoryQuery memory)
    : m_app(app), m_memory(std::move(memory))
{
}

EmbeddingEngineHandle::~EmbeddingEngineHandle() { stop(); }

// Takes effect at the next start, which copies the device into the arguments; a server already
// running keeps the one it was started with.
void EmbeddingEngineHandle::set_runtime_device(RuntimeDevice device)
{
    std::lock_guard lock(m_device_mutex);
    m_runtime_device = std::move(device);
}

RuntimeDevice EmbeddingEngineHandle::runtime_device() const
{
    std::lock_guard lock(m_device_mutex);
    return m_runtime_device;
}

// Takes the process out of the shared record under the lock and kills it after the lock is
// released, so readers of the state do not wait for the process to end. The move leaves the member
// null, which makes a second call, such as the destructor's, do nothing.
void EmbeddingEngineHandle::stop()
{
    std::unique_ptr<SidecarProcess> sidecar;
    {
        std::lock_guard lock(m_state_mutex);
        m_running_model.reset();
        sidecar = std::move(m_sidecar);
    }
    if (sidecar)
        kill_sidecar(std::move(sidecar), kLabel);
}

std::optional<pid_t> EmbeddingEngineHandle::running_pid() const
{
    std::lock_guard lock(m_state_mutex);
    // A process that ended by itself stays in the record until the next stop, so the pointer alone
    // does not prove that it runs.
    if (!m_sidecar || m_sidecar->exited->load())
        return std::nullopt;
    return m_sidecar->child->pid();
}

tl::expected<SidecarEndpoint, SpawnError> EmbeddingEngineHandle::ensure_running(const std::string& model_name)
{
    // Held for the whole start, so two callers wanting the same model cause one start: the second
    // waits, then finds the server in the test below. The state lock is taken inside it and must
    // be released before `start`, which takes it again through `stop`.
    std::lock_guard gate(m_start_gate);
    {
        std::lock_guard lock(m_state_mutex);
        if (m_running_model == model_name && m_sidecar && !m_sidecar->exited->load())
            return sidecar_endpoint(*m_sidecar);
    }
    return start(model_name);
}

// Phase 1 after the reuse test; the caller holds `start_gate`.
tl::expected<SidecarEndpoint, SpawnError> EmbeddingEngineHandle::start(const std::string& model_name)
{
    // Looked up before the old server is stopped, so an unknown name or a model of another role
    // leaves the current server running.
    auto found = find_embedding_model(m_app, model_name);
    if (!found)
        return tl::unexpected(SpawnError{std::nullopt, found.error().message()});
    auto model = std::move(*found);
    stop(); // whatever model the old one served, and whether or not it is alive

    auto pooling = model.metadata.pooling.value_or("mean");
    auto arguments = embedding_server_arguments(model, pooling, runtime_device());

    // Every embedding model counts as 2 GB, whatever its file size.
    auto memory = m_memory();
    if (memory) {
        float total = static_cast<float>(memory->total_bytes) / kBytesPerGb;
        float available = static_cast<float>(memory->available_bytes) / kBytesPerGb;
        auto verdict = check_memory_fit(2.0F, 2.0F, total, available);
        if (verdict.kind == MemoryFitVerdict::Kind::Refuse) {
            logger()->error("[embed-engine] refusing to load '{}': {}", model_name, verdict.message);
            return tl::unexpected(SpawnError{SidecarFailureKind::OutOfMemory, verdict.message});
        }
        if (verdict.kind == MemoryFitVerdict::Kind::Tight)
            logger()->warn("[embed-engine] loading '{}' with tight memory: {}", model_name, verdict.message);
    } else {
        logger()->warn("[embed-engine] memory figures unavailable ({}); starting without the fit check",
                       memory.error().message());
    }

    SpawnError last;
    // A classified failure, such as lack of memory, ends the loop at once; an unclassified one is
    // tried up to three times, and the last error is the one returned.
    for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
        auto sidecar = spawn_sidecar(m_app, kLabel, arguments, 2.0F);
        if (sidecar) {
            // Taken before the process is moved into the record, since afterwards `*sidecar` is a
            // null pointer. Returning this copy also spares a second look at the state.
            auto endpoint = sidecar_endpoint(**sidecar);
            {
                std::lock_guard lock(m_state_mutex);
                m_sidecar = std::move(*sidecar);
                m_running_model = model_name;
            }
            logger()->info("[embed-engine] loaded embedding model '{}' (pooling {})", model_name, pooling);
            return endpoint;
        }
        last = std::move(sidecar).error();
        if (last.failure) {
            logger()->warn("[embed-engine] spawn failed; not retrying: {}", last.message);
            return tl::unexpected(std::move(last));
        }
        logger()->warn("[embed-engine] spawn attempt {}/{} failed: {}", attempt, kStartAttempts, last.message);
    }
    return tl::unexpected(std::move(last));
}

std::shared_ptr<EmbeddingEngineHandle> new_embedding_engine_handle(App& app)
{
    return std::make_shared<EmbeddingEngineHandle>(app);
}

void set_embedding_runtime_device(EmbeddingEngineHandle& handle, RuntimeDevice device)
{
    handle.set_runtime_device(std::move(device));
}

void stop_embedding_engine(EmbeddingEngineHandle& handle) { handle.stop(); }

std::vector<std::string> embedding_server_arguments(const InstalledModel& model, std::string_view pooling,
                                                    const RuntimeDevice& device)
{
    // A text that is pooled into one vector has to fit into a single physical batch, so both batch
    // sizes below equal the context of 8192 tokens; raising the context alone would leave longer
    // texts refused. One parallel slot gives each text the full context.
    std::vector<std::string> arguments = {"-m", normalize_path_string(model.gguf_path.string()),
                                          "--embeddings", "--pooling", std::string(pooling), "-c", "8192"};
    for (auto& flag : device_arguments(device))
        arguments.push_back(std::move(flag));
    arguments.insert(arguments.end(),
                     {"--batch-size", "8192", "--ubatch-size", "8192", "--parallel", "1", "--cache-ram", "0"});
    return arguments;
}

Result<std::unique_ptr<EmbeddingProvider>> local_embedder_for_model(App& app, std::string_view model_name)
{
    auto engine = app.services().try_get<EmbeddingEngineHandle>();
    if (!engine)
        return fail("the embedding engine is not running");
    // Checks the model and copies its prefixes but starts nothing; the first embedding call does
    // that. The provider shares ownership of the engine, so the handle lives at least as long as
    // the provider.
    auto model = OSTREL_TRY(find_embedding_model(app, model_name));
    LocalEmbedder embedder{std::string(model_name), model.metadata.query_prefix, model.metadata.document_prefix, engine};
    return std::unique_ptr<EmbeddingProvider>(std::make_unique<LocalEmbeddingProvider>(std::move(embedder)));
}

Result<std::vector<EmbeddingVector>> read_embeddings_reply(std::string_view body, std::size_t input_count)
{
    auto parsed = json::parse_strict(body, json::DuplicateKeys::LastWins);
    if (!parsed)
        return fail("parsing embeddings response: ", parsed.error().message());
    // On a value that is not an object `find` returns the end iterator, so the lookup may come
    // before the type test.
    auto data = parsed->find("data");
    if (!parsed->is_object() || data == parsed->end() || !data->is_array())
        return fail("parsing embeddings response: missing field `data`");
    if (data->size() != input_count)
        return fail("parsing embeddings response: ", data->size(), " embeddings for ", input_count, " inputs");

    // Slots for the vectors by their stated index, as the order in the reply is not relied on:
    // indexes 2, 0, 1 for three inputs come back as 0, 1, 2. The count equals the number of inputs
    // and no index may repeat or lie outside, so after the loop each slot is filled and can be
    // dereferenced.
    std::vector<std::optional<EmbeddingVector>> by_index(input_count);
    for (const auto& datum : *data) {
        if (!datum.is_object())
            return fail("parsing embeddings response: ", json::mismatch(datum, "struct EmbeddingDatum"));
        auto index_member = datum.find("index");
        auto embedding_member = datum.find("embedding");
        if (index_member == datum.end())
            return fail("parsing embeddings response: missing field `index`");
        if (embedding_member == datum.end())
            return fail("parsing embeddings response: missing field `embedding`");
        auto index = json::read_u64(*index_member);
        if (!index)
            return fail("parsing embeddings response: ", index.error().message());
        // The range test must stand first, as it keeps the slot lookup inside the list. For three
        // inputs, index 3 fails on the range and a second 1 on the filled slot.
        if (*index >= input_count || by_index[*index])
            return fail("parsing embeddings response: index ", *index, " does not name one of the ", input_count,
                        " inputs once");
        if (!embedding_member->is_array())
            return fail("parsing embeddings response: ", json::mismatch(*embedding_member, "a sequence"));
        EmbeddingVector vector;
        vector.reserve(embedding_member->size());
        for (const auto& number : *embedding_member) {
            auto value = json::read_f32(number);
            if (!value)
                return fail("parsing embeddings response: ", value.error().message());
            vector.push_back(*value);
        }
        by_index[*index] = std::move(vector);
    }
    std::vector<EmbeddingVector> vectors;
    vectors.reserve(input_count);
    for (auto& vector : by_index)
        vectors.push_back(std::move(*vector));
    return vectors;
}

Result<std::vector<EmbeddingVector>> embed_via_sidecar(const LocalEmbedder& embedder, const std::vector<std::string>& texts,
                                                       const std::optional<std::string>& prefix)
{
    // Asked once per call: all batches go to this endpoint, and if the server ends midway the call
    // fails instead of starting it again. An empty list of texts still gets the server running,
    // then returns no vectors.
    auto running = embedder.engine->ensure_running(embedder.model_name);
    if (!running)
        return fail(std::move(running).error().message);
    const auto& endpoint = *running;

    std::vector<EmbeddingVector> vectors;
    vectors.reserve(texts.size());
    // With a batch size of 32, 70 texts go out as 0 to 31, 32 to 63 and 64 to 69. Batches run one
    // after another, so appending keeps the input order; an error in one drops the vectors
    // gathered before it.
    for (std::size_t start = 0; start < texts.size(); start += kEmbeddingBatchSize) {
        std::size_t end = std::min(texts.size(), start + kEmbeddingBatchSize);
        nlohmann::ordered_json body;
        body["model"] = embedder.model_name;
        // A reference into `body`: ordered_json keeps its members in a vector, so adding another
        // member while `input` is in use could leave it dangling.
        auto& input = body["input"] = nlohmann::ordered_json::array();
        for (std::size_t text_idx = start; text_idx < end; ++text_idx)
            input.push_back(prefix ? *prefix + texts[text_idx] : texts[text_idx]);

        auto request = sidecar_post(endpoint, "/v1/embeddings");
        request.headers.push_back({"Content-Type", "application/json"});
        // With the replace handler, bytes that are not valid UTF-8 become the replacement
        // character; the default handler would throw and one damaged text would stop the batch.
        request.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        request.timeout = kRequestTimeout;
        auto reply = send_http(request);
        if (!reply)
            return fail("calling embedding sidecar: ", reply.error().message());
        if (reply->status == 401)
            return fail(key_rejected_error("embed", endpoint.base_url));
        if (reply->status < 200 || reply->status >= 300)
            return fail("embedding sidecar error (", status_with_reason(reply->status), "): ", reply->body);
        auto batch = OSTREL_TRY(read_embeddings_reply(reply->body, end - start));
        for (auto& vector : batch)
            vectors.push_back(std::move(vector));
    }
    return vectors;
}

} // namespace ostrel::engine
