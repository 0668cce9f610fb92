#include "ostrels/recipe_schema.hpp"

namespace ostrel {

Result<RecipeSchemaCheck> compile_recipe_schema()
{
    return fail("the recipe schema is not part of this build");
}

} // namespace ostrel
