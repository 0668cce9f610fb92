#pragma once

// The local engine in start-up: the embedding engine's handle with the stored runtime device, and
// the probe that switching semantic search on asks through it; and the engine's stop at the exit
// request.

namespace ostrel {

class App;
class Database;

// Creates the embedding engine's handle (no process is started), gives it the runtime device of
// the settings, and registers it with the probe of the indexing switch.
void register_embedding_engine(App& app, Database& database);

// Stops the embedding server, if one runs. Called on the exit request.
void stop_local_engines(App& app);

} // namespace ostrel
