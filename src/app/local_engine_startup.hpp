#pragma once

// The local engines in start-up: the chat engine's handle (with the stored idle limit and runtime
// device) and its idle unload, the embedding engine's handle with the same device, and the probe
// that switching semantic search on asks through it; and their stop at the exit request.

namespace ostrel {

class App;
class Database;

// Creates and registers both handles (no process is started) and starts the idle unload.
void register_local_engines(App& app, Database& database);

// Unloads the chat model and stops the embedding server, if they run. Called on the exit request.
void stop_local_engines(App& app);

} // namespace ostrel
