// A fresh data folder for each test: VT_HOME points at a new temporary folder, removed
// afterwards, and the registry hive is reopened from it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry/hive.h"

class TempHome : public ::testing::Test {
protected:
    std::string home;

    void SetUp() override
    {
        char pattern[] = "/tmp/vt-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("VT_HOME", home.c_str(), 1);
        VtRegCloseHive();
    }
    void TearDown() override
    {
        VtRegCloseHive();
        std::error_code ec;
        std::filesystem::permissions(home, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(home, ec);
    }

    std::string PathOf(const std::string& name) const { return home + "/" + name; }

public:
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
};
