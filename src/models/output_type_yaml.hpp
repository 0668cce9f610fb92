#pragma once

// An output type read from the curated catalogue's YAML.

#include "models/output_type.hpp"
#include "util/result.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel::models {

// A scalar whose text is one of the six names exactly; another name fails with
// "unknown variant `x`, expected one of `text`, ...".
Result<OutputType> read_output_type(const yaml::Cursor& at);

} // namespace ostrel::models
