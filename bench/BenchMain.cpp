#include "bench/BenchSupport.h"
#include "tests/support/PrivateUserFolders.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // Settings, per-device and temporary files go to folders of the run's own, never the user's.
    kz::test::PrivateUserFolders folders ("kz-bench");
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
