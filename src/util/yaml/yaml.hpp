#pragma once

// The YAML layer in one include: the document model, reading and writing text, typed reading
// of records, and conversion to and from JSON values.

#include "util/yaml/yaml_emit.hpp"
#include "util/yaml/yaml_error.hpp"
#include "util/yaml/yaml_json.hpp"
#include "util/yaml/yaml_node.hpp"
#include "util/yaml/yaml_parse.hpp"
#include "util/yaml/yaml_reader.hpp"
#include "util/yaml/yaml_scalar.hpp"
