// Placeholder for the ncurses backend.
#include "ui/terminal.hpp"
