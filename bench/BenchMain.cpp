#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** The benchmarks keep settings, per-device files and temporary files in folders of their own, so
    that a run neither reads nor changes the user's. The folders go when the run ends. */
class PrivateUserFolders
{
public:
    PrivateUserFolders()
    {
        const char* base = std::getenv ("TMPDIR");
        std::string pattern = std::string (base != nullptr && *base == '/' ? base : "/tmp") + "/kz-bench-XXXXXX";

        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::exit (2);
        }

        root = pattern;

        for (auto [variable, name] : { std::pair{ "TMPDIR", "tmp" }, std::pair{ "XDG_RUNTIME_DIR", "runtime" },
                                       std::pair{ "XDG_CONFIG_HOME", "config" }, std::pair{ "XDG_DATA_HOME", "data" } })
        {
            const auto path = root + "/" + name;
            ::mkdir (path.c_str(), 0700);
            ::setenv (variable, path.c_str(), 1);
        }
    }

    ~PrivateUserFolders() { juce::File (juce::String (root)).deleteRecursively(); }

private:
    std::string root;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    PrivateUserFolders folders;
    {
        // The main thread is JUCE's message thread, as in the program.
        juce::ScopedJuceInitialiser_GUI juce;
        ProgressRunner::set (std::make_shared<kz::bench::HeadlessProgressRunner>());
        benchmark::RunSpecifiedBenchmarks();
        ProgressRunner::set (nullptr);
    }
    benchmark::Shutdown();
    return 0;
}
