#include "support/host_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

void HostTest::SetUp() {
    testHostInstall();
    testHostReset();
    std::error_code ec;
    previousDir_ = std::filesystem::current_path(ec).string();
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (base.empty()) base = "/tmp";
    std::string pattern = base + "/veltor-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a temporary directory";
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
}

void HostTest::TearDown() {
    if (!previousDir_.empty() && chdir(previousDir_.c_str()) != 0) {
        ADD_FAILURE() << "cannot go back to " << previousDir_;
    }
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    testHostReset();
}

std::string HostTest::path(std::string_view name) const { return dir_ + "/" + std::string(name); }

void HostTest::writeFile(std::string_view name, std::string_view bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << name;
}

std::string HostTest::readFile(std::string_view name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HostTest::fileExists(std::string_view name) const {
    std::error_code ec;
    return std::filesystem::exists(path(name), ec);
}
