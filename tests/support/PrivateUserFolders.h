#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kz::test
{
/** Gives the process folders of its own for everything the program keeps per user: the single-instance
    lock and pipe ($XDG_RUNTIME_DIR), settings ($XDG_CONFIG_HOME), file-type registration ($XDG_DATA_HOME)
    and temporary files ($TMPDIR). Processes running in parallel then never see each other's locks,
    settings or files, nor the user's. The folder goes when the object does. */
class PrivateUserFolders
{
public:
    /** prefix names the folder made under $TMPDIR (or /tmp), e.g. "kz-test". */
    explicit PrivateUserFolders (const char* prefix)
    {
        const char* base = std::getenv ("TMPDIR");
        std::string pattern = std::string (base != nullptr && *base == '/' ? base : "/tmp") + "/" + prefix + "-XXXXXX";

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
} // namespace kz::test
