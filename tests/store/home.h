// A fresh data folder for each test: VT_HOME points at a new temporary folder, removed
// afterwards, and the registry hive is reopened from it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/hive.h"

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

// Two pipes between a test and the child it forks, to take turns: one side says a byte, the
// other waits for it. False when the other side is gone.
struct Handshake {
    int toChild[2] = {-1, -1}, toParent[2] = {-1, -1};
    Handshake()
    {
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            ADD_FAILURE() << "no pipe";
    }
    ~Handshake()
    {
        for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
            if (fd >= 0)
                close(fd);
    }
    bool TellParent() { return write(toParent[1], "t", 1) == 1; }
    bool TellChild() { return write(toChild[1], "t", 1) == 1; }
    bool HearParent()
    {
        char c;
        return read(toChild[0], &c, 1) == 1;
    }
    bool HearChild()
    {
        char c;
        return read(toParent[0], &c, 1) == 1;
    }
};
