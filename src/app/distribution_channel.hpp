#pragma once

#include <string_view>

namespace ostrel {

// How this copy of the program was installed. Linux builds are always installed directly: there is no
// store package whose identity the process could carry.
enum class DistributionChannel { Direct, MicrosoftStore };

// The channel of this process, computed once at the first call.
DistributionChannel distribution_channel();

// "direct" or "microsoft_store", as the page receives it.
std::string_view wire_name(DistributionChannel channel);
// "Direct" or "MicrosoftStore", as the log shows it.
std::string_view display_name(DistributionChannel channel);

} // namespace ostrel
