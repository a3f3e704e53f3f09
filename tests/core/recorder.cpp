/*
 * Stands in for the drawing, sound, title, score and Windows calls the core makes, and turns them
 * into text entries at the end of rec.log. No timer fires by itself here: SetTimer and KillTimer
 * only keep rec.activeTimers up to date, and a test hands an id on to the core. The score and the
 * playing flag are read at the moment of the call, so the log also shows what state a call saw.
 */
#include "tests/core/recorder.h"

#include <algorithm>

#include "core/outside.h"
#include "state/appstate.h"

Recorder rec;

namespace {
std::string Pos(int col, int row, int code)
{
    return "(" + std::to_string(col) + "," + std::to_string(row) + ")=" + std::to_string(code);
}
}  // namespace

std::vector<std::string> Recorder::only(const std::string& prefix) const
{
    std::vector<std::string> out;
    // A search with rfind from position 0 can match only at the start, so an entry with the prefix
    // further in is left out.
    for (const auto& e : log)
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

bool Recorder::contains(const std::string& entry) const
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A made-up handle that names no real window; ShowHiscoreDialog compares the owner with it.
HWND FakeFieldWindow() { return reinterpret_cast<HWND>(0x1000); }
HDC FakeFieldDC() { return reinterpret_cast<HDC>(0x2000); }

// Renderer
void DrawCell(HDC, int col, int row, NativeInt code)
{
    if (rec.logCells)
        rec.log.push_back("DrawCell" + Pos(col, row, code));
}
void DrawField(HDC) { rec.log.push_back("DrawField"); }
void DrawBlink(HDC, int phase) { rec.log.push_back("DrawBlink(" + std::to_string(phase) + ")"); }
void DrawCornerLamps(HDC)
{
    rec.log.push_back(std::string("DrawCornerLamps(") +
                      ((currentField->flags & FS_PLAYING) ? "lit" : "out") + ")");
}

// Sound
void PlayEffect(int index) { rec.log.push_back("PlayEffect(" + std::to_string(index) + ")"); }
void StartMusic() { rec.log.push_back("StartMusic"); }
void StopMusic() { rec.log.push_back("StopMusic"); }

// Titles
void ShowIdleTitle() { rec.log.push_back("ShowIdleTitle"); }
void ShowPlayTitle()
{
    rec.log.push_back("ShowPlayTitle(" + std::to_string(currentField->score) + ")");
}

// High scores
void RecordHiscore()
{
    rec.log.push_back("RecordHiscore(level=" + std::to_string(currentField->level) +
                      ",score=" + std::to_string(currentField->score) +
                      ",mode=" + std::to_string(CurrentMode()) + ")");
}
// The store opens VT_HISCORE with its procedure HISCOREWNDPROC, owned by the window.
void ShowHiscoreDialog(HWND owner)
{
    rec.log.push_back(std::string("Dialog(VT_HISCORE,") +
                      (owner == FakeFieldWindow() ? "field" : "other") + ",HISCOREWNDPROC)");
}

// Platform
UINT_PTR SetTimer(HWND, UINT_PTR id, UINT elapse, TIMERPROC)
{
    // A failure is logged, but arms nothing and returns 0 as the real call does. With
    // timerFailures = 2 the next two calls fail and the third succeeds.
    if (rec.timerFailures > 0) {
        rec.timerFailures--;
        rec.log.push_back("SetTimer(" + std::to_string(id) + "," + std::to_string(elapse) +
                          ")failed");
        return 0;
    }
    // Being a set, it keeps one entry when an id is armed again, just as the platform replaces a
    // window's running timer of the same id.
    rec.activeTimers.insert(id);
    rec.log.push_back("SetTimer(" + std::to_string(id) + "," + std::to_string(elapse) + ")");
    return id;
}
BOOL KillTimer(HWND, UINT_PTR id)
{
    rec.activeTimers.erase(id);
    rec.log.push_back("KillTimer(" + std::to_string(id) + ")");
    return TRUE;
}
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    rec.log.push_back(std::string("MessageBox(") + text + "|" + caption + "|" +
                      std::to_string(type) + ")");
    // With no answer queued the box says cancel, so a caller that repeats on retry comes to an
    // end.
    if (rec.messageAnswers.empty())
        return IDCANCEL;
    const int answer = rec.messageAnswers.front();
    rec.messageAnswers.pop_front();
    return answer;
}
