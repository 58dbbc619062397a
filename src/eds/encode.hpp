// Packing the sixteen printer settings into the five EDS bytes.
#pragma once

#include "core/settings.hpp"
#include "eds/eds_image.hpp"

EdsImage encode_eds(const Settings& settings);
