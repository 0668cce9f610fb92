#pragma once

// SHA-256 fed piece by piece, so a download is checked as it streams and a resumed one continues
// from the state its kept bytes left.

#include <memory>
#include <string>
#include <string_view>

namespace ostrel::downloads {

class Sha256Stream {
public:
    Sha256Stream();
    Sha256Stream(Sha256Stream&&) noexcept;
    Sha256Stream& operator=(Sha256Stream&&) noexcept;
    ~Sha256Stream();

    void update(std::string_view bytes);
    // The digest of everything fed so far, 64 lowercase hexadecimal digits; the state is kept.
    std::string hex_digest() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace ostrel::downloads
