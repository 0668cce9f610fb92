// The built-in catalogue: bundled/curated_models.yaml, decoded once per process.

#include <cstdlib>
#include <iostream>

#include "bundled/catalogue.hpp"
#include "models/curated_catalogue.hpp"
#include "util/log.hpp"

namespace ostrel::models {

CuratedCatalogue decode_catalogue_or_stop(std::string_view text)
{
    auto catalogue = parse_curated_catalogue(text);
    if (catalogue)
        return std::move(*catalogue);
    // The text is compiled in, so this is a defective build: there is no catalogue to fall back on.
    const std::string message =
        "bundled curated_models.yaml is invalid: " + catalogue.error().with_context("parsing curated_models.yaml: ").message();
    auto logger = log::get("ostrel_lib");
    logger->critical("{}", message);
    logger->flush();
    std::cerr << message << std::endl;
    // Not exit(): other threads may be running, and static destructors must not run under them.
    std::_Exit(101);
}

const CuratedCatalogue& builtin_catalogue()
{
    static const CuratedCatalogue catalogue = decode_catalogue_or_stop(bundled::curated_models_yaml());
    return catalogue;
}

} // namespace ostrel::models
