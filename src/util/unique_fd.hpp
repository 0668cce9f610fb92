#pragma once

#include <unistd.h>

namespace ostrel {

// Owns a file descriptor and closes it when the scope ends, on every path.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace ostrel
