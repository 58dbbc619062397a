// The 35-byte stream: where the values stand, moving images in and out, and the senders.
#include "printer/command_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "support/preview_screen.hpp"
#include "support/recording_port.hpp"
#include "support/stream_bytes.hpp"

namespace {

// Images whose five bytes are all different from each other and from the fixed bytes around them.
constexpr EdsImage SAMPLE_IMAGES[] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0xC8, 0x40, 0x70, 0x90, 0xE0}, {0x11, 0x22, 0x33, 0x44, 0x55},
    {0xFF, 0xFE, 0xFD, 0xFC, 0xFB}, {0x1B, 0x40, 0x0D, 0x0A, 0x07},
};

// Tells the five value bytes from the 30 fixed ones, so that the tests below take the positions
// from the same table as the code they check.
bool is_value_offset(std::size_t offset) {
    return std::find(EDS_VALUE_OFFSETS.begin(), EDS_VALUE_OFFSETS.end(), offset) != EDS_VALUE_OFFSETS.end();
}

// Each value ends a group of six bytes: four of prefix, the address, the value. With three opening
// bytes in front the first value stands at 3 + 5 = 8, and the next ones follow six apart up to 32.
// The two closing bytes bring the length to 35.
TEST(CommandStreamLayout, EachValueFollowsThePrefixAndItsAddress) {
    for (std::size_t i = 0; i < EDS_VALUE_OFFSETS.size(); ++i) {
        const std::size_t at = EDS_VALUE_OFFSETS[i];
        SCOPED_TRACE("value " + std::to_string(i) + " at offset " + std::to_string(at));
        EXPECT_EQ(COMMAND_STREAM_TEMPLATE[at - 1], EDS_WRITE_ORDER[i]);
        EXPECT_TRUE(same_bytes(std::span(COMMAND_STREAM_TEMPLATE).subspan(at - 5, 4), EEPROM_WRITE_PREFIX));
        EXPECT_EQ(COMMAND_STREAM_TEMPLATE[at], 0x00);
    }
    EXPECT_TRUE(same_bytes(std::span(COMMAND_STREAM_TEMPLATE).first(3), EDS_OPEN_SEQUENCE));
    EXPECT_TRUE(same_bytes(std::span(COMMAND_STREAM_TEMPLATE).last(2), EDS_CLOSE_SEQUENCE));
}

TEST(FillCommandStream, StoresTheFiveValuesAndNothingElse) {
    for (const EdsImage& image : SAMPLE_IMAGES) {
        SCOPED_TRACE(::testing::PrintToString(image));
        // Over the template and over a buffer whose fixed bytes are junk: they must survive as they are.
        CommandStream junk{};
        // Gives each byte a different value, 0xA0 up to 0xC2, so that a fixed byte that was
        // overwritten or moved shows up as a difference.
        for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(0xA0 + i);
        for (const CommandStream& before : {COMMAND_STREAM_TEMPLATE, junk}) {
            CommandStream stream = before;
            fill_command_stream(stream, image);
            const std::array<uint8_t, 5> values = eds_values(image);
            for (std::size_t i = 0; i < EDS_VALUE_OFFSETS.size(); ++i) {
                EXPECT_EQ(stream[EDS_VALUE_OFFSETS[i]], values[i]) << "offset " << EDS_VALUE_OFFSETS[i];
            }
            for (std::size_t offset = 0; offset < stream.size(); ++offset) {
                if (!is_value_offset(offset)) {
                    EXPECT_EQ(stream[offset], before[offset]) << "offset " << offset;
                }
            }
            // The way back has to undo the way in, whatever the fixed bytes are, since `before` is
            // the junk buffer in the second round.
            EXPECT_EQ(image_from_command_stream(stream), image);
        }
    }
}

TEST(ImageFromCommandStream, LooksOnlyAtTheValueOffsets) {
    CommandStream stream = COMMAND_STREAM_TEMPLATE;
    fill_command_stream(stream, SAMPLE_IMAGES[1]);
    for (std::size_t offset = 0; offset < stream.size(); ++offset) {
        if (is_value_offset(offset)) continue;
        CommandStream changed = stream;
        // Flips all eight bits of one fixed byte, so a reader that depended on even a single bit
        // of it would return another image.
        changed[offset] ^= 0xFF;
        EXPECT_EQ(image_from_command_stream(changed), SAMPLE_IMAGES[1])
            << "fixed byte " << offset << " changed";
    }
}

TEST(SendEdsImage, ImageFromAForeignStreamSendsOnlyItsValues) {
    // A macro file whose fixed bytes are not the template's: the printer still gets the constant sequences.
    CommandStream foreign{};
    std::fill(foreign.begin(), foreign.end(), 0xEE);
    fill_command_stream(foreign, SAMPLE_IMAGES[1]);
    const EdsImage image = image_from_command_stream(foreign);

    RecordingPort port;
    port.open_port();
    Transmission transmission(port);
    EXPECT_TRUE(send_eds_image(transmission, image));

    // The expected bytes start from the template, not from `foreign`, so a single 0xEE that got
    // through to the port would fail the comparison.
    CommandStream want = COMMAND_STREAM_TEMPLATE;
    fill_command_stream(want, SAMPLE_IMAGES[1]);
    EXPECT_TRUE(same_bytes(port.sent(), want));
    EXPECT_TRUE(same_bytes(port.sent(), command_stream_for(image)));
}

TEST(SendEdsImage, EverySampleImageGoesOutInStreamOrder) {
    for (const EdsImage& image : SAMPLE_IMAGES) {
        SCOPED_TRACE(::testing::PrintToString(image));
        // A new port for each image, because sent() is compared as a whole and has to hold just
        // one stream.
        RecordingPort port;
        port.open_port();
        Transmission transmission(port);
        EXPECT_TRUE(send_eds_image(transmission, image));
        CommandStream want = COMMAND_STREAM_TEMPLATE;
        fill_command_stream(want, image);
        EXPECT_TRUE(same_bytes(port.sent(), want));
    }
}

TEST(Senders, EachSendsItsOwnBytes) {
    RecordingPort port;
    port.open_port();
    Transmission transmission(port);
    ASSERT_TRUE(send_open_sequence(transmission));
    ASSERT_TRUE(send_eeprom_write(transmission, 0x03, 0xAB));
    ASSERT_TRUE(send_close_sequence(transmission));
    // Three opening bytes, then the prefix 1B 4D 57 01 with address 03 and value AB, then two
    // closing bytes: 3 + 6 + 2 = 11.
    const std::vector<uint8_t> want{0x1B, 0x1A, 0x09, 0x1B, 0x4D, 0x57, 0x01, 0x03, 0xAB, 0x1B, 0x40};
    EXPECT_TRUE(same_bytes(port.sent(), want));
    EXPECT_EQ(transmission.bytes_taken(), want.size());
}

// Stops inside the open sequence, on a prefix, on an address, on a value and on the last byte.
constexpr std::size_t STOP_POINTS[] = {0, 2, 3, 7, 8, 12, 32, 34};

// Checks that a refusal lasts: the port takes `stop` bytes and refuses the next one, after which
// the Transmission stays stopped and answers later senders itself. With a stop at 0 the very first
// byte is refused and nothing counts as sent.
TEST(SendEdsImage, StopsAtTheFirstRefusedByteAndSendsNothingAfter) {
    const CommandStream full = command_stream_for(SAMPLE_IMAGES[2]);
    for (std::size_t stop : STOP_POINTS) {
        SCOPED_TRACE("refused after " + std::to_string(stop) + " bytes");
        RecordingPort port;
        port.stop_after(stop, "Broken pipe");
        port.open_port();
        Transmission transmission(port);
        EXPECT_FALSE(send_eds_image(transmission, SAMPLE_IMAGES[2]));
        EXPECT_TRUE(transmission.stopped());
        EXPECT_EQ(transmission.bytes_taken(), stop);
        EXPECT_EQ(transmission.failure(), "Broken pipe");
        // What was taken must be an exact beginning of the full stream. With a stop at 8 that is
        // the opening and the first prefix and address, without the value that belongs to them.
        EXPECT_TRUE(same_bytes(port.sent(), std::span(full).first(stop)));
        // The refused byte is the last one asked for; a later send does not reach the port.
        EXPECT_EQ(port.byte_calls(), static_cast<int>(stop) + 1);
        EXPECT_FALSE(send_close_sequence(transmission));
        EXPECT_EQ(port.byte_calls(), static_cast<int>(stop) + 1);
    }
}

}  // namespace
