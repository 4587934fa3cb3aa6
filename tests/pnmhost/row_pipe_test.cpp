#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tools/pnmhost/engine/row_pipe.h"

namespace {

std::vector<std::uint8_t> rowBytes(std::int32_t row)
{
    return {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8), 0xA5};
}

// A ring of two rows for a thousand: the writer waits for the reader again and again, and every
// row must arrive whole, in its place.
TEST(RowPipe, EveryRowArrivesIntactThroughATinyRing)
{
    RowPipe pipe;
    ASSERT_TRUE(openRowPipe(&pipe, 3, 1000, 6));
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
    bool third = true;
    std::thread writer([&] { third = putRow(&pipe, 2, rowBytes(2).data()); });
    endReading(&pipe);
    writer.join();
    EXPECT_FALSE(third);
}

}  // namespace
