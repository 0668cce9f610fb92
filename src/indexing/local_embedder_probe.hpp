#pragma once

// What switching semantic search on needs of the local embedding engine: proof that a model
// embeds. The engine registers its implementation as this shared service; while none is
// registered no embedding model is installed, and asking fails as for a missing model.

#include <string_view>

#include "util/result.hpp"

namespace ostrel {

class App;

class LocalEmbedderProbe {
public:
    virtual ~LocalEmbedderProbe() = default;

    // Builds the local embedder of the installed model `model_name` and embeds the text "test"
    // with it: true when a vector came back, false when the engine could not embed. Fails with
    // the engine's message when no installed model has that name ("embedding model '<name>' is
    // not downloaded — open Settings → Models") or it is no embedding model.
    virtual Result<bool> probe(App& app, std::string_view model_name) = 0;
};

// The engine's message for a model that is not installed.
std::string model_not_downloaded_message(std::string_view model_name);

} // namespace ostrel
