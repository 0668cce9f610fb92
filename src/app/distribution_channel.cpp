/*
 * Reports Direct on every call and spells a channel for the page and the log; any value other than
 * Direct gets the store's spelling.
 */
#include "app/distribution_channel.hpp"

namespace ostrel {

DistributionChannel distribution_channel()
{
    static const DistributionChannel channel = DistributionChannel::Direct;
    return channel;
}

std::string_view wire_name(DistributionChannel channel)
{
    return channel == DistributionChannel::Direct ? "direct" : "microsoft_store";
}

std::string_view display_name(DistributionChannel channel)
{
    return channel == DistributionChannel::Direct ? "Direct" : "MicrosoftStore";
}

} // namespace ostrel
