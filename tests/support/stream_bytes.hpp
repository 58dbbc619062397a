// Comparing byte sequences in tests so that a failure names the first offset that differs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// Compares two byte spans for a gtest assertion. same_bytes reports the first unequal byte within
// the shared length, or else a difference in length, and hex_bytes writes both sequences into the
// failure message.
inline std::string hex_bytes(std::span<const uint8_t> bytes) {
    std::string text;
    char one[4];
    for (uint8_t byte : bytes) {
        std::snprintf(one, sizeof one, "%02X ", byte);
        text += one;
    }
    // The last byte leaves a trailing blank. Without the empty check, pop_back on an empty span's
    // text would be undefined behaviour.
    if (!text.empty()) text.pop_back();
    return text;
}

inline ::testing::AssertionResult same_bytes(std::span<const uint8_t> got, std::span<const uint8_t> want) {
    const std::size_t common = got.size() < want.size() ? got.size() : want.size();
    for (std::size_t i = 0; i < common; ++i) {
        if (got[i] != want[i]) {
            char detail[80];
            std::snprintf(detail, sizeof detail, "byte %zu is %02X, want %02X", i, got[i], want[i]);
            return ::testing::AssertionFailure()
                   << detail << "\n  got:  " << hex_bytes(got) << "\n  want: " << hex_bytes(want);
        }
    }
    // Reached only when the shared part is equal, so here the shorter sequence is a prefix of the
    // longer.
    if (got.size() != want.size()) {
        return ::testing::AssertionFailure()
               << got.size() << " bytes, want " << want.size() << "\n  got:  " << hex_bytes(got)
               << "\n  want: " << hex_bytes(want);
    }
    return ::testing::AssertionSuccess();
}
