#pragma once

// The context phrases that the models folder's operations put in front of a failure: a success
// passes through unchanged, a failure gains "<phrase><path>: " before its message.

#include <filesystem>

#include "util/result.hpp"
#include "util/str_cat.hpp"

namespace ostrel::models {

template <class T>
Result<T> with_path_context(Result<T> result, std::string_view phrase, const std::filesystem::path& path)
{
    if (!result)
        return fail(result.error().with_context(str_cat(phrase, path.string(), ": ")));
    return result;
}

// Reading a file.
template <class T>
Result<T> context_reading_path(Result<T> result, const std::filesystem::path& path)
{
    return with_path_context(std::move(result), "reading ", path);
}

// Decoding a file's text as JSON.
template <class T>
Result<T> context_parsing_path(Result<T> result, const std::filesystem::path& path)
{
    return with_path_context(std::move(result), "parsing ", path);
}

// Creating a model's folder with its ancestors.
template <class T>
Result<T> context_creating_model_dir(Result<T> result, const std::filesystem::path& folder)
{
    return with_path_context(std::move(result), "creating model dir ", folder);
}

// Writing a sidecar's temporary file.
template <class T>
Result<T> context_writing_metadata(Result<T> result, const std::filesystem::path& temporary)
{
    return with_path_context(std::move(result), "writing metadata ", temporary);
}

// Renaming the temporary file over the sidecar.
template <class T>
Result<T> context_finalizing_metadata(Result<T> result, const std::filesystem::path& sidecar)
{
    return with_path_context(std::move(result), "finalizing metadata ", sidecar);
}

} // namespace ostrel::models
