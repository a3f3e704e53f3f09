// Dialogs from the program's templates on the real layer, over a shown owner window, with a
// fresh data folder; unanswered boxes are cancelled.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/testhook.h"
#include "platform/winapi.h"
#include "tests/support/qtapp.h"

class DialogOverOwner : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartTestQt(); }

    void SetUp() override
    {
        char tmpl[] = "/tmp/vt-dialog-XXXXXX";
        home = mkdtemp(tmpl);
        setenv("VT_HOME", home.c_str(), 1);
        vt::test::ClearModalHandlers();
        vt::test::SetUnanswered(vt::test::Unanswered::Cancel);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "T_DIALOG_OWNER";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "T_DIALOG_OWNER", "owner", WS_CAPTION | WS_SYSMENU, 100, 100,
                                400, 300, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(owner, SW_SHOWNORMAL);
    }

    void TearDown() override
    {
        DestroyWindow(owner);
        EXPECT_EQ(vt::test::PendingModalHandlers(), 0u);
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    // Opens a template; fn runs once the procedure has filled it in, then OK ends it.
    void WithDialog(LPCSTR name, DLGPROC proc,
                    const std::function<void(const vt::test::Modal&)>& fn)
    {
        bool shown = false;
        vt::test::OnNextModal([&](const vt::test::Modal& m) {
            shown = true;
            fn(m);
            m.Press(IDOK);
        });
        DialogBoxParamA(nullptr, name, owner, proc, 0);
        EXPECT_TRUE(shown) << name;
    }

    std::string home;
    HWND owner = nullptr;
};
