// The five best scores of each mode and level as the store keeps them: loaded at start,
// written entry by entry, reset; a finished game's score slotted in. Every entry is read and
// written through the store's value operations (store/values.h).
#include "store/scores.h"

#include "core/field.h"
#include "core/outside.h"
#include "state/appstate.h"
#include "store/values.h"

namespace {

// An entry beats a score when it is strictly lower, compared as scores: signed numbers in
// the 32-bit build, unsigned 16-bit numbers in the 16-bit build.
bool IsBelow(HiscoreInt entry, ScoreInt score) { return static_cast<ScoreInt>(entry) < score; }

// The entry as the store holds it now (another running copy may have written it since the
// start), or current when the store has none. Nothing is written.
HiscoreInt StoredHiscore(int mode, int level, int place, HiscoreInt current)
{
    return static_cast<HiscoreInt>(QueryNumber(HiscorePlace(mode, level, place), current));
}

}  // namespace

void LoadHiscores()
{
    for (int level = 0; level < LEVEL_COUNT; level++)
        for (int place = 0; place < HISCORE_PLACES; place++)
            for (int mode = 0; mode < MODE_COUNT; mode++)
                app.hiscore[mode][level][place] =
                    static_cast<HiscoreInt>(ReadNumber(HiscorePlace(mode, level, place), 0));
}

void ResetHiscores()
{
    for (int level = 0; level < LEVEL_COUNT; level++)
        for (int place = 0; place < HISCORE_PLACES; place++)
            for (int mode = 0; mode < MODE_COUNT; mode++)
                WriteNumber(HiscorePlace(mode, level, place), 0);
}

void StoreHiscore(int mode, int level, int place)
{
    WriteNumber(HiscorePlace(mode, level, place), app.hiscore[mode][level][place]);
}

void RecordHiscore()
{
    if (!currentField || currentField->level < 0 || currentField->level >= LEVEL_COUNT)
        return;
    const int mode = CurrentMode();
    const int level = currentField->level;
    const ScoreInt score = currentField->score;
    HiscoreInt* table = app.hiscore[mode][level];
    // Another copy of the program may have recorded scores since this one started: slot the
    // score into the table as stored now, so that neither copy overwrites the other's.
    for (int p = 0; p < HISCORE_PLACES; p++)
        table[p] = StoredHiscore(mode, level, p, table[p]);
    int place = 0;
    while (place < HISCORE_PLACES && !IsBelow(table[place], score))
        place++;
    if (place == HISCORE_PLACES)
        return;
    for (int i = HISCORE_PLACES - 1; i > place; i--) {
        table[i] = table[i - 1];
        StoreHiscore(mode, level, i);
    }
    table[place] = static_cast<HiscoreInt>(score);
    StoreHiscore(mode, level, place);
    app.newRank = static_cast<NativeInt>(place);
}
