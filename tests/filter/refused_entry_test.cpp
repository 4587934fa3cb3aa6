// Each of the three entries, called on a thread that has no context of its own while the kernel
// has no memory for one: the host's stream table cannot be put in force, so the entry answers
// Failure without a stream call and without handing the host anything.
#include <gtest/gtest.h>

#include <cstring>

#include "abi/entries.h"
#include "abi/filter_codes.h"
#include "abi/host_records.h"
#include "tests/runtime/context_test_support.h"
#include "tests/support/host_streams_test.h"
#include "tests/support/load_fixture_test.h"
#include "tests/support/save_fixture_test.h"
#include "toolkit/host/protocol_check.h"

namespace {

// fltInfo on a handle the host opened itself, with page options that hold 3.
class InfoCall : public HostStreamsTest {
protected:
    void prepareCall()
    {
        std::memset(&fileInfo, 0xEE, sizeof fileInfo);
        std::memset(&pageOptions, 0xDD, sizeof pageOptions);
        pageOptions.pageNumber = 3;
        request.fileHandle = openFixture("P5 2 2 255 abcd");
        request.fileInfo = &fileInfo;
        request.pageOptions = &pageOptions;
        request.hostContext = &host;
    }
    std::int32_t call() { return hostCallInfo(fltInfo, &request); }
    void expectNothingHandedToTheHost() { EXPECT_EQ(pageOptions.pageNumber, 3); }

    FileInfo fileInfo;
    PageOptions pageOptions;
    InfoRequest request{};
};

// fltLoad of a 2 x 2 graymap into an image of its size.
class LoadCall : public LoadFixtureTest {
protected:
    void prepareCall() { prepare("P5 2 2 255 abcd", 2, 2, 8); }
    std::int32_t call() { return hostCallLoad(fltLoad, &request); }
    void expectNothingHandedToTheHost() { EXPECT_TRUE(image.deliveries.empty()); }
};

// fltSave of a one-row graymap with a gray palette.
class SaveCall : public SaveFixtureTest {
protected:
    void prepareCall()
    {
        prepare(BinaryGraymap, 8, 2, 1, {{0, 0, 0, 0}});
        setGrayPalette(256);
    }
    std::int32_t call() { return hostCallSave(fltSave, &request); }
    // No message reached the codec and no conversion function was called.
    void expectNothingHandedToTheHost() { EXPECT_TRUE(events.empty()); }
};

template <typename Entry>
class RefusedEntry : public Entry {
protected:
    void TearDown() override
    {
        kernelTestFailAllocations(0, 0);
        Entry::TearDown();
    }
};

using Entries = ::testing::Types<InfoCall, LoadCall, SaveCall>;
TYPED_TEST_SUITE(RefusedEntry, Entries);

TYPED_TEST(RefusedEntry, RefusesToRunWhenTheHostsStreamsCannotBePutInForce)
{
    // With only the context's first block refused, every buffer the entry takes afterwards could
    // be had: nothing but the failed import stops it.
    const struct {
        const char* what;
        std::int32_t refusedBlocks;
    } plans[] = {{"every block refused", -1}, {"the context's first block refused", 1}};
    for (const auto& plan : plans) {
        SCOPED_TRACE(plan.what);
        this->prepareCall();
        releaseOwnContext();
        kernelTestFailAllocations(0, plan.refusedBlocks);
        EXPECT_EQ(this->call(), Failure);
        kernelTestFailAllocations(0, 0);
        EXPECT_TRUE(this->streams.calls.empty());
        this->expectNothingHandedToTheHost();
    }
}

}  // namespace
