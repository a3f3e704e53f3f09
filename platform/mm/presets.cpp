// The preset data of a SoundFont 2 cut down to the presets a tune can select. The
// synthesizer keeps the zones and generators of every preset and instrument it reads, whether
// a tune plays them or not: for a General MIDI font that is most of the memory the music
// costs. The sample headers and the samples themselves are left as they are.
#include <cstring>

#include "platform/mm/internal.h"

namespace vt::mm {

namespace {

uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void Put16(unsigned char* p, size_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, size_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

enum { PHDR, PBAG, PMOD, PGEN, INST, IBAG, IMOD, IGEN, SHDR, CHUNKS };
const struct {
    const char* id;
    size_t record;
} kChunks[CHUNKS] = {{"phdr", 38}, {"pbag", 4}, {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                     {"ibag", 4},  {"imod", 10}, {"igen", 4}, {"shdr", 46}};

constexpr uint16_t GEN_INSTRUMENT = 41;  // its operand: the instrument a preset zone plays
constexpr size_t PRESET_PROGRAM = 20, PRESET_BAG = 24, INST_BAG = 20;

// One list of records; its last record is the list's terminal record.
struct Records {
    const unsigned char* data = nullptr;
    size_t count = 0;
    size_t size = 0;
    const unsigned char* At(size_t i) const { return data + i * size; }
};

// The headers of one level (presets or instruments), each owning the zones from its bag index
// to the next header's; each zone owns the generators and modulators from its indices to the
// next zone's. The indices must rise and stay inside their lists.
bool IndicesHold(const Records& headers, size_t bagField, const Records& bags, const Records& gens,
                 const Records& mods)
{
    for (size_t i = 0; i + 1 < headers.count; i++)
        if (Le16(headers.At(i) + bagField) > Le16(headers.At(i + 1) + bagField))
            return false;
    if (Le16(headers.At(headers.count - 1) + bagField) >= bags.count)
        return false;
    for (size_t j = 0; j + 1 < bags.count; j++)
        if (Le16(bags.At(j)) > Le16(bags.At(j + 1)) || Le16(bags.At(j) + 2) > Le16(bags.At(j + 1) + 2))
            return false;
    return Le16(bags.At(bags.count - 1)) < gens.count && Le16(bags.At(bags.count - 1) + 2) < mods.count;
}

// One level written anew.
struct Level {
    std::vector<unsigned char> headers, zones, gens, mods;
};

// Writes the chosen headers of one level with their zones, generators and modulators, the
// indices counted afresh, each list closed by its own terminal record. remap, when given,
// changes the operand of the instrument generator to the instrument's new number.
Level CopyLevel(const Records& headers, size_t bagField, const Records& bags, const Records& gens,
                const Records& mods, const std::vector<size_t>& chosen,
                const std::vector<size_t>* remap)
{
    Level out;
    auto add = [](std::vector<unsigned char>& to, const unsigned char* record, size_t size) {
        to.insert(to.end(), record, record + size);
        return to.size() - size;
    };
    size_t zoneCount = 0, genCount = 0, modCount = 0;
    auto zone = [&](size_t j) {
        const size_t z = add(out.zones, bags.At(j), bags.size);
        Put16(out.zones.data() + z, genCount);
        Put16(out.zones.data() + z + 2, modCount);
    };
    for (size_t h : chosen) {
        const size_t header = add(out.headers, headers.At(h), headers.size);
        Put16(out.headers.data() + header + bagField, zoneCount);
        for (size_t j = Le16(headers.At(h) + bagField); j < Le16(headers.At(h + 1) + bagField); j++) {
            zone(j);
            zoneCount++;
            for (size_t g = Le16(bags.At(j)); g < Le16(bags.At(j + 1)); g++) {
                const size_t at = add(out.gens, gens.At(g), gens.size);
                if (remap && Le16(out.gens.data() + at) == GEN_INSTRUMENT)
                    Put16(out.gens.data() + at + 2, (*remap)[Le16(gens.At(g) + 2)]);
                genCount++;
            }
            for (size_t m = Le16(bags.At(j) + 2); m < Le16(bags.At(j + 1) + 2); m++) {
                add(out.mods, mods.At(m), mods.size);
                modCount++;
            }
        }
    }
    const size_t last = add(out.headers, headers.At(headers.count - 1), headers.size);
    Put16(out.headers.data() + last + bagField, zoneCount);
    zone(bags.count - 1);
    add(out.gens, gens.At(gens.count - 1), gens.size);
    add(out.mods, mods.At(mods.count - 1), mods.size);
    return out;
}

}  // namespace

std::vector<unsigned char> KeepPresets(const unsigned char* pdta, size_t size,
                                       const std::set<int>& programs)
{
    Records r[CHUNKS];
    size_t at = 0;
    for (int i = 0; i < CHUNKS; i++) {
        if (size - at < 8 || std::memcmp(pdta + at, kChunks[i].id, 4) != 0)
            return {};
        const uint32_t bytes = Le32(pdta + at + 4);
        if (bytes > size - at - 8 || bytes < kChunks[i].record || bytes % kChunks[i].record != 0)
            return {};
        r[i] = {pdta + at + 8, bytes / kChunks[i].record, kChunks[i].record};
        at += 8 + bytes;
    }
    if (!IndicesHold(r[PHDR], PRESET_BAG, r[PBAG], r[PGEN], r[PMOD]) ||
        !IndicesHold(r[INST], INST_BAG, r[IBAG], r[IGEN], r[IMOD]))
        return {};

    // A channel starts on program 0, and the synthesizer falls back from a bank the font
    // lacks to bank 0 and then to program 0: every preset of these program numbers, in any
    // bank, is kept, so the tune selects what it would select in the whole font.
    std::vector<size_t> presets;
    for (size_t p = 0; p + 1 < r[PHDR].count; p++) {
        const int program = Le16(r[PHDR].At(p) + PRESET_PROGRAM);
        if (program == 0 || programs.count(program))
            presets.push_back(p);
    }
    // The instruments their zones name, numbered afresh in their order in the font.
    std::vector<bool> used(r[INST].count, false);
    for (size_t p : presets)
        for (size_t j = Le16(r[PHDR].At(p) + PRESET_BAG); j < Le16(r[PHDR].At(p + 1) + PRESET_BAG); j++)
            for (size_t g = Le16(r[PBAG].At(j)); g < Le16(r[PBAG].At(j + 1)); g++)
                if (Le16(r[PGEN].At(g)) == GEN_INSTRUMENT) {
                    const size_t inst = Le16(r[PGEN].At(g) + 2);
                    if (inst + 1 >= r[INST].count)
                        return {};
                    used[inst] = true;
                }
    std::vector<size_t> instruments, renumbered(r[INST].count, 0);
    for (size_t i = 0; i + 1 < r[INST].count; i++)
        if (used[i]) {
            renumbered[i] = instruments.size();
            instruments.push_back(i);
        }

    Level presetLevel = CopyLevel(r[PHDR], PRESET_BAG, r[PBAG], r[PGEN], r[PMOD], presets, &renumbered);
    Level instLevel = CopyLevel(r[INST], INST_BAG, r[IBAG], r[IGEN], r[IMOD], instruments, nullptr);
    const std::vector<unsigned char> samples(r[SHDR].data, r[SHDR].data + r[SHDR].count * r[SHDR].size);
    const std::vector<unsigned char>* lists[CHUNKS] = {
        &presetLevel.headers, &presetLevel.zones, &presetLevel.mods, &presetLevel.gens,
        &instLevel.headers,   &instLevel.zones,   &instLevel.mods,   &instLevel.gens, &samples};

    std::vector<unsigned char> out;
    for (int i = 0; i < CHUNKS; i++) {
        unsigned char head[8];
        std::memcpy(head, kChunks[i].id, 4);
        Put32(head + 4, lists[i]->size());
        out.insert(out.end(), head, head + 8);
        out.insert(out.end(), lists[i]->begin(), lists[i]->end());
    }
    return out;
}

}  // namespace vt::mm
