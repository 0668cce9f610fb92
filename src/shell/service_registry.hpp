#pragma once

// The registry of shared services: at most one value per type, looked up by type. The first value
// registered for a type wins; a later one is dropped. Values are shared pointers so that background
// tasks hold the same object the commands see. Safe to read from any thread while start-up goes on
// registering.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <shared_mutex>
#include <typeindex>
#include <typeinfo>

namespace ostrel {

class ServiceRegistry {
public:
    // Registers `value` under its type T. Returns false, dropping `value`, when T is already present.
    template <class T>
    bool manage(std::shared_ptr<T> value)
    {
        std::unique_lock lock(m_mutex);
        return m_values.emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value))).second;
    }

    // The value of type T, or null when none was registered.
    template <class T>
    std::shared_ptr<T> try_get() const
    {
        std::shared_lock lock(m_mutex);
        auto found = m_values.find(std::type_index(typeid(T)));
        if (found == m_values.end())
            return nullptr;
        return std::static_pointer_cast<T>(found->second);
    }

    // The value of type T. Asking for a type that was never registered is a programming error: every
    // lookup in the system is of a type start-up registers before the page can call anything.
    template <class T>
    T& get() const
    {
        auto value = try_get<T>();
        if (!value) {
            std::fprintf(stderr, "fatal: shared service %s was never registered\n", typeid(T).name());
            std::abort();
        }
        return *value;
    }

    template <class T>
    bool contains() const
    {
        return try_get<T>() != nullptr;
    }

private:
    mutable std::shared_mutex m_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_values;
};

} // namespace ostrel
