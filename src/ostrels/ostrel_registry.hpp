#pragma once

// The loaded Ostrel recipes, in the least form the recipe folder commands need: which recipe files
// the folder `ostrels` of the application data folder holds and what each one is called. The
// recipe subsystem proper (built-in recipes, validation, templates) builds on this.
//
// State: the list of recipes of the last successful load, behind a read-write lock; a failed load
// leaves the previous list in place. The registry is shared (registered as a service) by the
// commands that change the folder and by whoever reads recipes; every operation may run on any
// thread.

#include <filesystem>
#include <shared_mutex>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

// One recipe file as loaded.
struct OstrelRecipe {
    std::string id;              // the file's `id`
    std::string name;            // the file's `name`
    std::filesystem::path file;  // where it was read from

    bool operator==(const OstrelRecipe&) const = default;
};

// A recipe file of the folder that could not be loaded, and why.
struct OstrelLoadProblem {
    std::filesystem::path file;
    std::string error;

    bool operator==(const OstrelLoadProblem&) const = default;
};

class OstrelRegistry {
public:
    explicit OstrelRegistry(std::filesystem::path recipes_folder) : m_folder(std::move(recipes_folder)) {}

    const std::filesystem::path& folder() const { return m_folder; }

    // Copies of the recipes and of the problems of the last successful load, recipes ordered by id.
    std::vector<OstrelRecipe> recipes() const;
    std::vector<OstrelLoadProblem> problems() const;

    // Replaces both lists under the write lock.
    void replace(std::vector<OstrelRecipe> recipes, std::vector<OstrelLoadProblem> problems);

    // The output-language directive template that ends every recipe run's system prompt (the
    // prompt "ostrel-language-directive"), handed over at start-up and after each prompt reload.
    void set_language_directive(std::string directive);
    std::string language_directive() const;

private:
    const std::filesystem::path m_folder;
    mutable std::shared_mutex m_mutex;
    std::vector<OstrelRecipe> m_recipes;
    std::vector<OstrelLoadProblem> m_problems;
    std::string m_language_directive;
};

// Makes sure the recipe folder exists, reads every file ending in ".yaml" directly in it, and
// replaces the registry's recipes under its write lock. A file is a recipe when it is a YAML
// mapping whose `id` and `name` are texts and whose `id` equals the file name without ".yaml";
// any other file is recorded as a problem (with the reader's message) and skipped. Fails, leaving
// the previous recipes in place, with the system's error text when the folder cannot be created
// or listed.
Result<void> load_all_ostrels(OstrelRegistry& registry);

} // namespace ostrel
