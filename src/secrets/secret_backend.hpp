#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

// One place that holds secrets: keys and values are UTF-8 text. The secret store has two, the
// system keychain and the fallback file, and speaks to both only through this interface.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;

    // The value stored under `key`, none when the key is not stored, or an error.
    virtual Result<std::optional<std::string>> get(std::string_view key) = 0;
    // Stores `value` under `key`, replacing an earlier value.
    virtual Result<void> set(std::string_view key, std::string_view value) = 0;
    // Removes `key` (the "delete" of the store); success also when it was not stored.
    virtual Result<void> remove(std::string_view key) = 0;
    // The stored keys; a backend that cannot enumerate answers none.
    virtual Result<std::vector<std::string>> list_keys() = 0;

    // True when `get` gives a value (the empty text included), false when it gives none; an error
    // of `get` is passed on.
    virtual Result<bool> has(std::string_view key)
    {
        auto value = OSTREL_TRY(get(key));
        return value.has_value();
    }
};

} // namespace ostrel
