/*
 * Turns a YAML name into an OutputType by its position in kOutputTypeNames, so table and enum must
 * keep the same order.
 */
#include "models/output_type_yaml.hpp"

namespace ostrel::models {

Result<OutputType> read_output_type(const yaml::Cursor& at)
{
    return static_cast<OutputType>(OSTREL_TRY(at.read_variant(kOutputTypeNames)));
}

} // namespace ostrel::models
