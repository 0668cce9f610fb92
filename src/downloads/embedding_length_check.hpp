#pragma once

// Whether a downloaded embedding model is the model its catalogue entry describes: the length of
// the vectors its header declares must be the entry's dimensions. A file that makes vectors of
// another length would be installed and then fail every embedding job of the index.

#include <filesystem>

#include "models/model_metadata.hpp"
#include "util/result.hpp"

namespace ostrel::downloads {

// Nothing for a chat model or a record without dimensions. Otherwise the header of `file` must
// declare an embedding length equal to `record.dimensions`; the failure is the user's sentence
// that names the model and both lengths.
Result<void> check_embedding_length(const std::filesystem::path& file, const models::ModelMetadata& record);

} // namespace ostrel::downloads
