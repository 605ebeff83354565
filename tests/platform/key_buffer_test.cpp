/*
 * Puts fresh KeyBuffers through pushes, takes and discards and compares the ints that come out
 * with an expected order. A plain character comes out as one int, an extended key as 0 and then
 * its scan code. Draining goes through take_all, which asks key_waiting before each take, because
 * taking from an empty buffer ends the process. The capacity tests push more than fifteen keys and
 * expect the later ones to be lost.
 */
#include "platform/key_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace pd {
namespace {

// Takes characters while a key is waiting.
std::vector<int> take_all(KeyBuffer& keys)
{
    std::vector<int> out;
    while (keys.key_waiting())
        out.push_back(keys.take());
    return out;
}

// A PC keyboard buffer holds 15 keys, stated here on its own rather than
// read from the class under test.
constexpr int keys_held = 15;

TEST(KeyBufferTest, StartsEmpty)
{
    KeyBuffer keys;
    EXPECT_FALSE(keys.key_waiting());
    EXPECT_FALSE(keys.break_requested());
}

TEST(KeyBufferTest, KeysComeOutInTheOrderTheyWentIn)
{
    KeyBuffer keys;
    keys.push_char('a');
    keys.push_char(13);
    keys.push_char('z');
    EXPECT_EQ(take_all(keys), (std::vector<int>{'a', 13, 'z'}));
}

TEST(KeyBufferTest, AnExtendedKeyDeliversZeroThenItsScanCode)
{
    KeyBuffer keys;
    keys.push_char('x');
    keys.push_extended(0x3B);  // F1
    keys.push_extended(0x48);  // cursor up
    keys.push_char('y');
    EXPECT_EQ(keys.take(), 'x');
    EXPECT_EQ(keys.take(), 0);
    // The 0 of F1 is out but its 0x3B is not, so a caller that polls between the two must still
    // see something waiting.
    EXPECT_TRUE(keys.key_waiting()) << "the scan code is still to come";
    EXPECT_EQ(take_all(keys), (std::vector<int>{0x3B, 0, 0x48, 'y'}));
}

TEST(KeyBufferTest, HoldsFifteenKeysAndDropsFurtherOnes)
{
    KeyBuffer keys;
    // Pushes 'a' to 't'. The first fifteen, 'a' to 'o', stay, and 'p' to 't' are dropped instead
    // of pushing out older keys.
    for (int i = 0; i < 20; ++i)
        keys.push_char(static_cast<std::uint8_t>('a' + i));
    std::vector<int> expected;
    expected.reserve(keys_held);
    for (int i = 0; i < keys_held; ++i)
        expected.push_back('a' + i);
    EXPECT_EQ(take_all(keys), expected);
}

TEST(KeyBufferTest, AnExtendedKeyTakesOnePlaceForItsTwoCharacters)
{
    KeyBuffer keys;
    for (int i = 0; i < keys_held; ++i)
        keys.push_extended(static_cast<std::uint8_t>(0x3B + i));
    keys.push_char('!');  // no room left
    const std::vector<int> got = take_all(keys);
    ASSERT_EQ(got.size(), 2u * keys_held);
    for (int i = 0; i < keys_held; ++i) {
        // Key i fills positions 2i and 2i + 1: for i = 3, got[6] is 0 and got[7] is 0x3E.
        EXPECT_EQ(got[2 * static_cast<std::size_t>(i)], 0);
        EXPECT_EQ(got[2 * static_cast<std::size_t>(i) + 1], 0x3B + i);
    }
}

TEST(KeyBufferTest, TakingMakesRoomAgainAcrossTheEndOfTheStorage)
{
    KeyBuffer keys;
    // Each round passes 10 + 15 = 25 accepted keys through the buffer, so storage for about
    // fifteen must be reused from its start.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 10; ++i)
            keys.push_char(static_cast<std::uint8_t>(i));
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(keys.take(), i);
        std::vector<int> expected;
        // Pushes 100 to 116 into an empty buffer; 115 and 116 find no room.
        for (int i = 0; i < keys_held + 2; ++i)
            keys.push_char(static_cast<std::uint8_t>(100 + i));
        expected.reserve(keys_held);
        for (int i = 0; i < keys_held; ++i)
            expected.push_back(100 + i);
        EXPECT_EQ(take_all(keys), expected);
    }
}

TEST(KeyBufferTest, ABreakRequestIsAWaitingKeyUntilDiscarded)
{
    KeyBuffer keys;
    keys.request_break();
    EXPECT_TRUE(keys.key_waiting());
    EXPECT_TRUE(keys.break_requested());
    keys.discard_all();
    EXPECT_FALSE(keys.key_waiting());
    EXPECT_FALSE(keys.break_requested());
}

TEST(KeyBufferTest, DiscardAllForgetsKeysAndAHalfTakenExtendedKey)
{
    KeyBuffer keys;
    keys.push_extended(0x50);
    keys.push_char('q');
    keys.request_break();
    // Takes only the leading 0, so the discard happens while scan code 0x50 is still owed. Were
    // that kept, it would come out ahead of the new keys below.
    EXPECT_EQ(keys.take(), 0);
    keys.discard_all();
    EXPECT_FALSE(keys.key_waiting());
    // A fresh extended key starts again with its 0, and the buffer has its
    // full room.
    for (int i = 0; i < keys_held + 1; ++i)
        keys.push_extended(0x51);
    const std::vector<int> got = take_all(keys);
    ASSERT_EQ(got.size(), 2u * keys_held);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0x51);
}

TEST(KeyBufferDeathTest, TakingFromAnEmptyBufferStopsHard)
{
    // The threadsafe style starts the test binary again for the child and runs this test there,
    // instead of carrying on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KeyBuffer keys;
    EXPECT_DEATH(keys.take(), "");
}

}  // namespace
}  // namespace pd
