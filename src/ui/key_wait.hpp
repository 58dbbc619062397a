// Waiting in a dialog for one of its keys.
#pragma once

#include "ui/console.hpp"

// Reads keys until `first` or `second` comes, and returns it; KEY_INPUT_CLOSED is handed up. An extended
// key is read whole, so a scan code that happens to equal 13 or 27 (Alt+=, Alt+[) is not taken for
// Enter or Esc.
inline int wait_for_key(Console& console, int first, int second) {
    for (;;) {
        const int key = console.read_key();
        if (key == first || key == second || key == KEY_INPUT_CLOSED) return key;
        if (key == 0 && console.read_key() == KEY_INPUT_CLOSED) return KEY_INPUT_CLOSED;
    }
}
