// What the layer's tests share: a QApplication for the whole run, a fresh VT_HOME per test,
// a window class whose procedure records what it hears, and a bounded message pump.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/winapi.h"

namespace vt::testing {

struct Heard {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message of every window of class "VT_PROBE" (and "VT_PROBE_CHILD"), in order.
std::vector<Heard>& Log();
// Called for each message before it is logged; its result, when set, is the procedure's.
extern std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> onMessage;
void RegisterProbeClasses();
std::vector<Heard> Heard_(UINT msg);  // the logged messages of one number
int Count(UINT msg, HWND hwnd = nullptr);

// Dispatches what arrives until pred is true or ms have passed; true if pred came true.
bool PumpUntil(const std::function<bool()>& pred, int ms = 2000);
// Dispatches everything pending now (and what that posts), without waiting.
void Drain();

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string home;
};

}  // namespace vt::testing
