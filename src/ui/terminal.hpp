// The ncurses backend: shows the Screen in a real terminal and turns its keys into PC key codes.
#pragma once

#include "ui/console.hpp"
