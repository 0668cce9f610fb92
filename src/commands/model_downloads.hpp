#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The models folder's commands: download_model, download_hf_model, model_storage, delete_model and
// cancel_model_download.
void bind_model_download_commands(CommandHandlers& handlers);

} // namespace ostrel
