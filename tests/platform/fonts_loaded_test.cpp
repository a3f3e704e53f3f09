// The fonts the real program loads as it starts, read from the files it has mapped: the
// interface's own font, and the Japanese one only with the Japanese interface.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The names of the font files a process has mapped, each once.
std::vector<std::string> MappedFonts(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> fonts;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const fs::path file = line.substr(slash);
        const std::string ext = file.extension().string();
        const std::string name = file.filename().string();
        if ((ext == ".ttf" || ext == ".ttc" || ext == ".otf") &&
            std::find(fonts.begin(), fonts.end(), name) == fonts.end())
            fonts.push_back(name);
    }
    return fonts;
}

bool Has(const std::vector<std::string>& fonts, const std::string& prefix)
{
    for (const std::string& f : fonts)
        if (f.rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::string Joined(const std::vector<std::string>& fonts)
{
    std::string s;
    for (const std::string& f : fonts)
        s += (s.empty() ? "" : " ") + f;
    return s;
}

// A compiled catalogue with no messages: enough for the program to take its language.
void WriteEmptyCatalogue(const fs::path& mo)
{
    fs::create_directories(mo.parent_path());
    // magic, revision, count, originals' table, translations' table, hash size, hash table
    const uint32_t header[] = {0x950412de, 0, 0, 28, 28, 0, 28};
    std::ofstream(mo, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
}

class FontsLoaded : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vt-fonts-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // A copy of the program with a folder of catalogues beside it, as installed.
        fs::create_directories(root / "bin");
        fs::create_directories(root / "home");
        program = root / "bin" / fs::path(VT_PROGRAM).filename();
        fs::copy_file(VT_PROGRAM, program);
        WriteEmptyCatalogue(root / "share/locale/zh_CN/LC_MESSAGES/vitrel.mo");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Starts the program with LANGUAGE set to language (unset if null) and waits until it
    // has mapped font, its interface's, and a second more; the fonts it has mapped then.
    std::vector<std::string> FontsAtStart(const char* language, const std::string& font)
    {
        const fs::path errors = root / "stderr";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(VT_DATA_DIR) != 0)
                _exit(127);
            setenv("VT_HOME", (root / "home").c_str(), 1);
            language ? setenv("LANGUAGE", language, 1) : unsetenv("LANGUAGE");
            if (!freopen("/dev/null", "w", stdout) || !freopen(errors.c_str(), "w", stderr))
                _exit(127);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::vector<std::string> fonts;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!Has(fonts = MappedFonts(pid), font) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Has(fonts, font)) {
            // Its first frame is drawn by then; what the rest of its start loads counts too.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            fonts = MappedFonts(pid);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        std::ifstream in(errors);
        std::stringstream said;
        said << in.rdbuf();
        stderrText = said.str();
        return fonts;
    }

    fs::path root, program;
    std::string stderrText;
};

TEST_F(FontsLoaded, TheJapaneseFontOnlyWithTheJapaneseInterface)
{
    const struct {
        const char* language;
        const char* font;  // the interface's font file
        bool japanese;
    } starts[] = {
        {nullptr, "ipag.ttf", true},
        {"en", "DejaVuSans.ttf", false},
        {"zh_CN", "NotoSansCJK-Regular.ttc", false},  // a catalogue's language
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.language ? s.language : "(default)");
        const std::vector<std::string> fonts = FontsAtStart(s.language, s.font);
        EXPECT_TRUE(Has(fonts, s.font)) << Joined(fonts);
        EXPECT_EQ(Has(fonts, "ipag"), s.japanese) << Joined(fonts);
        EXPECT_EQ(stderrText.find("(Debian package fonts-"), std::string::npos)
            << "a font said missing: " << stderrText;
    }
}

}  // namespace
