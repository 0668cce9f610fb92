#pragma once

#include "util/result.hpp"

namespace ostrel {

// Loads sqlite-vec (vec0.so) and registers it with SQLite as an automatic extension, so that every
// connection opened afterwards has the `vec0` virtual tables and `vec_version()`. The library is
// looked for beside the running executable first, then in the build folder. Only the first
// successful call does the work; later calls succeed at once. Call it before `open_database`.
//
// Fails when the library is found nowhere or cannot be loaded ("could not load sqlite-vec: ..."),
// or when it lacks its entry point; SQLite then simply has no vector tables.
Result<void> register_vector_extension();

} // namespace ostrel
