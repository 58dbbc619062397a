// A console device for tests: keys from a script, bells counted, the screen seen at every key wait.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/console.hpp"

class ScriptedDevice final : public ConsoleDevice {
public:
    ScriptedDevice() = default;
    explicit ScriptedDevice(std::vector<int> keys) : keys_(std::move(keys)) {}

    // Appends key codes; the script ends with KEY_INPUT_CLOSED for ever.
    ScriptedDevice& keys(std::initializer_list<int> codes) {
        for (int code : codes) keys_.push_back(code);
        return *this;
    }
    ScriptedDevice& text(const std::string& s) {
        for (char c : s) keys_.push_back(static_cast<unsigned char>(c));
        return *this;
    }
    // Arrow keys as the console reads them: 0, then the scan code.
    ScriptedDevice& down(int times = 1) { return extended(80, times); }
    ScriptedDevice& up(int times = 1) { return extended(72, times); }
    ScriptedDevice& left(int times = 1) { return extended(75, times); }
    ScriptedDevice& right(int times = 1) { return extended(77, times); }
    ScriptedDevice& enter() { return keys({13}); }
    ScriptedDevice& esc() { return keys({27}); }
    ScriptedDevice& extended(int scan, int times = 1) {
        for (int i = 0; i < times; ++i) keys({0, scan});
        return *this;
    }

    int wait_key(const Screen& screen, const CursorState& cursor) override {
        ++waits_;
        last_cursor_ = cursor;
        if (on_wait_) on_wait_(screen);
        if (next_ >= keys_.size()) return KEY_INPUT_CLOSED;
        return keys_[next_++];
    }
    void ring_bell() override { ++bells_; }

    // Called with the screen each time a key is awaited (for invariants checked after every key).
    void on_wait(std::function<void(const Screen&)> check) { on_wait_ = std::move(check); }

    int bells() const { return bells_; }
    int waits() const { return waits_; }
    std::size_t keys_read() const { return next_; }
    bool script_finished() const { return next_ >= keys_.size(); }
    const CursorState& last_cursor() const { return last_cursor_; }

private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
    int bells_ = 0;
    int waits_ = 0;
    CursorState last_cursor_{};
    std::function<void(const Screen&)> on_wait_;
};
