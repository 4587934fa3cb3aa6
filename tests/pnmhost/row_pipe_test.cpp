#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/within_deadline.h"
#include "tools/pnmhost/engine/row_pipe.h"

namespace {

std::vector<std::uint8_t> rowBytes(std::int32_t row)
{
    // Low byte, high byte and a fixed mark: row 999 is E7 03 A5, so no two rows of the thousand
    // look alike.
    return {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8), 0xA5};
}

// A ring of two rows for a thousand: the writer waits for the reader again and again, and every
// row must arrive whole, in its place.
TEST(RowPipe, EveryRowArrivesIntactThroughATinyRing)
{
    RowPipe pipe;
    ASSERT_TRUE(openRowPipe(&pipe, 3, 1000, 6));
    // Six bytes of room at three bytes a row.
    EXPECT_EQ(pipe.capacity, 2);
    std::thread writer([&pipe] {
        for (std::int32_t row = 0; row < 1000; ++row) {
            if (!putRow(&pipe, row, rowBytes(row).data())) break;
        }
        endWriting(&pipe);
    });
    std::int32_t intact = 0;
    for (std::int32_t row = 0; row < 1000; ++row) {
        const std::uint8_t* bytes = takeRow(&pipe, row);
        if (bytes == nullptr) break;
        if (std::vector<std::uint8_t>(bytes, bytes + 3) == rowBytes(row)) ++intact;
    }
    // Before the join: after an early break the writer may still be waiting for room.
    endReading(&pipe);
    writer.join();
    EXPECT_EQ(intact, 1000);
}

TEST(RowPipe, AReaderAfterTheWritersEndGetsTheRowsThatCameAndNoMore)
{
    RowPipe pipe;
    ASSERT_TRUE(openRowPipe(&pipe, 3, 4, 1 << 20));
    ASSERT_TRUE(putRow(&pipe, 0, rowBytes(0).data()));
    endWriting(&pipe);
    ASSERT_NE(takeRow(&pipe, 0), nullptr);
    EXPECT_EQ(takeRow(&pipe, 0)[2], 0xA5);
    EXPECT_EQ(takeRow(&pipe, 1), nullptr);
    // Taking row 1 freed row 0.
    EXPECT_EQ(takeRow(&pipe, 0), nullptr);
}

TEST(RowPipe, AWriterWaitingForRoomStopsWhenTheReaderEnds)
{
    RowPipe pipe;
    ASSERT_TRUE(openRowPipe(&pipe, 3, 10, 6));
    ASSERT_TRUE(putRow(&pipe, 0, rowBytes(0).data()));
    ASSERT_TRUE(putRow(&pipe, 1, rowBytes(1).data()));
    // Starts as true, so only a failed put can make it false.
    bool third = true;
    std::thread writer([&] { third = putRow(&pipe, 2, rowBytes(2).data()); });
    endReading(&pipe);
    writer.join();
    EXPECT_FALSE(third);
}

// Rows of seven bytes, each a function of the row and the byte, so that a row in the wrong slot,
// a slot written while it was read, or a row given twice shows.
constexpr std::int32_t rowWidth = 7;

std::vector<std::uint8_t> patternRow(std::int32_t row)
{
    std::vector<std::uint8_t> bytes(rowWidth);
    for (std::int32_t i = 0; i < rowWidth; ++i) bytes[i] = static_cast<std::uint8_t>(row * 131 + i * 29 + (row >> 8));
    return bytes;
}

// The ring bytes that give a pipe of `capacity` rows of rowWidth bytes.
std::size_t ringFor(std::int32_t capacity)
{
    return static_cast<std::size_t>(capacity) * rowWidth;
}

// A pause now and then on one side, so that the other finds the ring full or empty and sleeps.
void pauseAt(std::int32_t row, std::int32_t every)
{
    if (every > 0 && row % every == every - 1) std::this_thread::sleep_for(std::chrono::microseconds(300));
}

void waitFor(const std::atomic<bool>& flag)
{
    while (!flag.load()) std::this_thread::yield();
}

struct FlowCase {
    const char* label;
    std::int32_t capacity;
    std::int32_t height;
    std::int32_t writerPauseEvery;  // 0: never
    std::int32_t readerPauseEvery;
};

class RowFlow : public testing::TestWithParam<FlowCase> {};

// Every row comes out once, in order, byte for byte, whichever side waits for the other.
TEST_P(RowFlow, EveryRowComesOutInOrderAndExact)
{
    const FlowCase& c = GetParam();
    withinDeadline(c.label, [&c] {
        RowPipe pipe;
        ASSERT_TRUE(openRowPipe(&pipe, rowWidth, c.height, ringFor(c.capacity)));
        ASSERT_EQ(pipe.capacity, c.capacity);
        std::thread writer([&] {
            for (std::int32_t row = 0; row < c.height; ++row) {
                pauseAt(row, c.writerPauseEvery);
                if (!putRow(&pipe, row, patternRow(row).data())) break;
            }
            endWriting(&pipe);
        });
        std::int32_t exact = 0;
        std::int32_t firstWrong = -1;
        for (std::int32_t row = 0; row < c.height; ++row) {
            const std::uint8_t* bytes = takeRow(&pipe, row);
            if (bytes == nullptr) break;
            if (std::vector<std::uint8_t>(bytes, bytes + rowWidth) == patternRow(row)) {
                ++exact;
            } else if (firstWrong < 0) {
                firstWrong = row;
            }
            pauseAt(row, c.readerPauseEvery);
        }
        const bool nothingAfter = takeRow(&pipe, c.height) == nullptr;
        endReading(&pipe);
        writer.join();
        EXPECT_EQ(exact, c.height);
        EXPECT_EQ(firstWrong, -1);
        EXPECT_TRUE(nothingAfter);
    });
}

const FlowCase flowCases[] = {
    {"TwoRowsNoPauses", 2, 3000, 0, 0},
    {"TwoRowsSlowReader", 2, 400, 0, 3},
    {"TwoRowsSlowWriter", 2, 400, 3, 0},
    {"ThreeRowsSlowReader", 3, 400, 0, 5},
    {"ThreeRowsSlowWriter", 3, 400, 5, 0},
    {"ThreeRowsBothPause", 3, 600, 7, 4},
    {"SixtyFourRowsSlowReader", 64, 2000, 0, 50},
    {"SixtyFourRowsSlowWriter", 64, 2000, 50, 0},
    {"OneRow", 2, 1, 0, 0},
    {"RingHoldsTheWholeImage", 5, 5, 0, 0},
    {"OddRingOddHeight", 7, 99, 4, 3},
};

INSTANTIATE_TEST_SUITE_P(Rings, RowFlow, testing::ValuesIn(flowCases),
                         [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.label); });

struct EndCase {
    const char* label;
    std::int32_t capacity;
    std::int32_t height;
};

const EndCase endCases[] = {
    {"TwoRows", 2, 9},
    {"ThreeRows", 3, 9},
    {"TwoRowsOneRowImage", 2, 1},
    {"FourRows", 4, 11},
};

class EarlyEnd : public testing::TestWithParam<EndCase> {};

// A load that fails after `rows` rows: the save gets those rows exact and then none, whether it
// was running or asleep when the load ended.
TEST_P(EarlyEnd, WriterThatStopsAtEveryRowLeavesTheReaderTheRowsItPut)
{
    const EndCase& c = GetParam();
    for (std::int32_t rows = 0; rows <= c.height; ++rows) {
        for (const bool waitForTheSleeper : {false, true}) {
            SCOPED_TRACE("rows put " + std::to_string(rows) + (waitForTheSleeper ? ", reader asleep" : ""));
            withinDeadline(c.label, [&] {
                RowPipe pipe;
                ASSERT_TRUE(openRowPipe(&pipe, rowWidth, c.height, ringFor(c.capacity)));
                std::thread writer([&] {
                    for (std::int32_t row = 0; row < rows; ++row) putRow(&pipe, row, patternRow(row).data());
                    if (waitForTheSleeper) waitFor(pipe.readerAsleep);
                    endWriting(&pipe);
                });
                std::int32_t exact = 0;
                std::int32_t taken = 0;
                for (std::int32_t row = 0; row <= c.height; ++row) {
                    const std::uint8_t* bytes = takeRow(&pipe, row);
                    if (bytes == nullptr) break;
                    ++taken;
                    if (std::vector<std::uint8_t>(bytes, bytes + rowWidth) == patternRow(row)) ++exact;
                }
                endReading(&pipe);
                writer.join();
                EXPECT_EQ(taken, rows);
                EXPECT_EQ(exact, rows);
            });
        }
    }
}

// A save that fails after taking `rows` rows: the load's next put, or the one it sleeps in, says
// so, and no row goes in that the ring had no room for.
TEST_P(EarlyEnd, ReaderThatStopsAtEveryRowStopsTheWriter)
{
    const EndCase& c = GetParam();
    for (std::int32_t rows = 0; rows <= c.height; ++rows) {
        for (const bool waitForTheSleeper : {false, true}) {
            SCOPED_TRACE("rows taken " + std::to_string(rows) + (waitForTheSleeper ? ", writer asleep or done" : ""));
            withinDeadline(c.label, [&] {
                RowPipe pipe;
                ASSERT_TRUE(openRowPipe(&pipe, rowWidth, c.height, ringFor(c.capacity)));
                std::atomic<bool> writerDone{false};
                std::int32_t accepted = 0;
                std::thread writer([&] {
                    for (std::int32_t row = 0; row < c.height; ++row) {
                        if (!putRow(&pipe, row, patternRow(row).data())) break;
                        ++accepted;
                    }
                    endWriting(&pipe);
                    writerDone.store(true);
                });
                std::int32_t exact = 0;
                for (std::int32_t row = 0; row < rows; ++row) {
                    const std::uint8_t* bytes = takeRow(&pipe, row);
                    if (bytes != nullptr && std::vector<std::uint8_t>(bytes, bytes + rowWidth) == patternRow(row)) ++exact;
                }
                if (waitForTheSleeper) {
                    while (!pipe.writerAsleep.load() && !writerDone.load()) std::this_thread::yield();
                }
                endReading(&pipe);
                writer.join();
                EXPECT_EQ(exact, rows);
                // The last row taken is still held; the ring has room for the rows after it.
                const std::int32_t room = std::max(rows - 1, 0) + c.capacity;
                EXPECT_GE(accepted, rows);
                EXPECT_LE(accepted, std::min(room, c.height));
                EXPECT_FALSE(putRow(&pipe, accepted, patternRow(accepted).data()));
            });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, EarlyEnd, testing::ValuesIn(endCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.label); });

// What the batches are for: a side asleep is woken once half the ring has changed hands, not
// for each row. The sides wait here for what must come; that what must not come stays away is
// looked at after a pause long enough for a wrong wake-up to have shown.
constexpr auto noWakeUpYet = std::chrono::milliseconds(100);

TEST(RowBatches, ASleepingReaderIsWokenWhenHalfTheRingIsIn)
{
    withinDeadline("reader woken by half a ring", [] {
        RowPipe pipe;
        ASSERT_TRUE(openRowPipe(&pipe, rowWidth, 100, ringFor(8)));
        ASSERT_EQ(pipe.batch, 4);
        std::atomic<bool> took{false};
        bool exact = false;
        std::thread reader([&] {
            const std::uint8_t* bytes = takeRow(&pipe, 0);
            exact = bytes != nullptr && std::vector<std::uint8_t>(bytes, bytes + rowWidth) == patternRow(0);
            took.store(true);
        });
        waitFor(pipe.readerAsleep);
        for (std::int32_t row = 0; row < 3; ++row) ASSERT_TRUE(putRow(&pipe, row, patternRow(row).data()));
        std::this_thread::sleep_for(noWakeUpYet);
        EXPECT_FALSE(took.load());
        EXPECT_TRUE(pipe.readerAsleep.load());
        ASSERT_TRUE(putRow(&pipe, 3, patternRow(3).data()));
        waitFor(took);
        reader.join();
        EXPECT_TRUE(exact);
        endWriting(&pipe);
        endReading(&pipe);
    });
}

TEST(RowBatches, ASleepingWriterIsWokenWhenHalfTheRingIsFree)
{
    withinDeadline("writer woken by half a ring", [] {
        RowPipe pipe;
        ASSERT_TRUE(openRowPipe(&pipe, rowWidth, 100, ringFor(8)));
        for (std::int32_t row = 0; row < 8; ++row) ASSERT_TRUE(putRow(&pipe, row, patternRow(row).data()));
        std::atomic<bool> put{false};
        std::thread writer([&] {
            EXPECT_TRUE(putRow(&pipe, 8, patternRow(8).data()));
            put.store(true);
        });
        waitFor(pipe.writerAsleep);
        // Taking row 3 frees rows 0 to 2 and holds row 3: three of eight places are free.
        for (std::int32_t row = 0; row < 4; ++row) ASSERT_NE(takeRow(&pipe, row), nullptr);
        std::this_thread::sleep_for(noWakeUpYet);
        EXPECT_FALSE(put.load());
        EXPECT_TRUE(pipe.writerAsleep.load());
        const std::uint8_t* fifth = takeRow(&pipe, 4);
        ASSERT_NE(fifth, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(fifth, fifth + rowWidth), patternRow(4));
        waitFor(put);
        writer.join();
        const std::uint8_t* ninth = takeRow(&pipe, 8);
        ASSERT_NE(ninth, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(ninth, ninth + rowWidth), patternRow(8));
        endWriting(&pipe);
        endReading(&pipe);
    });
}

}  // namespace
