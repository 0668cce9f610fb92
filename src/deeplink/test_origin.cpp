/*
 * Wraps the two callbacks of a fetch policy. Each new lambda owns the callback it replaces and
 * hands it every case but the test host.
 */
#include "deeplink/test_origin.hpp"

namespace ostrel::deeplink {

FetchPolicy with_test_origin(FetchPolicy policy, const std::string& host, const std::string& ca_file)
{
    if (host.empty())
        return policy;
    const IpAddress loopback = IpAddress::v4(127, 0, 0, 1);
    // The capture moves the old resolver out before the assignment replaces it; the copied host
    // outlives this call.
    policy.resolve = [host, loopback, system = std::move(policy.resolve)](const std::string& name, std::uint16_t port)
        -> Result<std::vector<IpAddress>> {
        if (name == host)
            return std::vector<IpAddress>{loopback};
        return system(name, port);
    };
    policy.is_blocked = [host, loopback, rule = std::move(policy.is_blocked)](const std::string& name, const IpAddress& address) {
        if (name == host && address == loopback)
            return false;
        return rule(name, address);
    };
    policy.extra_ca_file = ca_file;
    return policy;
}

} // namespace ostrel::deeplink
