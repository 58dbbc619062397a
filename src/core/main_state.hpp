// The one state record of a run, owned by the entry point and handed to every category path.
#pragma once

#include "core/settings.hpp"
#include "eds/eds_image.hpp"
#include "printer/command_stream.hpp"

struct MainState {
    Settings settings = DEFAULT_SETTINGS;
    RowCode highlighted_row = 4;
    EdsImage eds_image{};
    CommandStream command_stream = COMMAND_STREAM_TEMPLATE;
};
