// Runs a fuzz target over saved inputs without libFuzzer: every file named on the command line, and every
// file inside a named folder (recursively). The normal build links each target with this driver, so that
// the targets keep compiling and the inputs that once broke a reader are replayed by the test suite.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
int replayFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
    {
        std::cerr << "cannot read " << path << "\n";
        return 1;
    }

    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    int failures = 0, inputs = 0;

    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path (argv[i]);

        if (std::filesystem::is_directory (path))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator (path))
                if (entry.is_regular_file())
                {
                    failures += replayFile (entry.path());
                    ++inputs;
                }
        }
        else if (std::filesystem::exists (path))
        {
            failures += replayFile (path);
            ++inputs;
        }
    }

    std::cout << inputs << " inputs replayed\n";
    return failures == 0 ? 0 : 1;
}
