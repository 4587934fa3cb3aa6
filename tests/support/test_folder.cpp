#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

#if !defined(PNM_TEST_FOLDER)
#error "PNM_TEST_FOLDER: the program's folder under the build tree's top, set by pnm_add_test"
#endif

namespace {

#if defined(_WIN32)
const char separator[] = "\\";
#else
const char separator[] = "/";
#endif

// Entered while the program starts, before GoogleTest reads the tests' parameters (some read
// files for them), from the build tree's top, which ctest gives as the working directory. Left
// and removed after the last test, where a failure to remove it fails the run; left and removed
// at exit when the tests never ran (--gtest_list_tests). A death test's child would set the
// folder up anew under its parent: the project has none.
class TestFolder : public testing::Environment {
public:
    TestFolder() : top_(fs::current_path())
    {
        const fs::path folder = top_ / fs::path(PNM_TEST_FOLDER);
        std::error_code ignored;
        // What a run that was killed left behind.
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
        fs::current_path(folder);
        entered_ = true;
    }

    void TearDown() override
    {
        if (!leave()) ADD_FAILURE() << "cannot remove " << PNM_TEST_FOLDER;
    }

    void leaveAtExit()
    {
        if (entered_ && !leave()) std::fprintf(stderr, "cannot remove %s\n", PNM_TEST_FOLDER);
    }

private:
    bool leave()
    {
        entered_ = false;
        std::error_code error;
        fs::current_path(top_, error);
        if (!error) fs::remove_all(top_ / fs::path(PNM_TEST_FOLDER), error);
        return !error;
    }

    fs::path top_;
    bool entered_ = false;
};

// GoogleTest keeps what it is given until the process ends.
TestFolder* const testFolder = [] {
    auto* folder = new TestFolder;
    testing::AddGlobalTestEnvironment(folder);
    std::atexit([] { testFolder->leaveAtExit(); });
    return folder;
}();

}  // namespace

std::string buildTopPath(const std::string& name)
{
    std::string path;
    for (const auto& part : fs::path(PNM_TEST_FOLDER)) {
        if (!part.empty()) path += std::string("..") + separator;
    }
    return path + name;
}
