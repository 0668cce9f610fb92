/*
 * Builds the error text for a missing model, with the given name in quotes.
 */
#include "indexing/local_embedder_probe.hpp"

#include "util/str_cat.hpp"

namespace ostrel {

std::string model_not_downloaded_message(std::string_view model_name)
{
    return str_cat("embedding model '", model_name, "' is not downloaded — open Settings → Models");
}

} // namespace ostrel
