// Starts the program with folders of its own, watches the X server for its first painted window and
// then measures it from outside: resident memory, CPU share and wake-ups while it sits idle.
//
//   kz_app_probe --program <path> [--label <text>] [--env NAME=VALUE]... [--ready-file] [--timeline]
//                [--memory-after-ms 5000] [--idle-seconds 20] [--settings <file>]
//
// Prints one JSON object per figure, one per line. --ready-file hands the program (the test build) a
// file to create once its emulated pedal is open and loaded; the idle measurement starts after that.
// --timeline hands it a file to note the steps of its start in (emulated_app/StartupTimeline.h): each
// step is printed as a figure "step <name>", the time from the program's start with the number of
// messages the pedal had received by then ("sends"). --settings starts the program with that settings
// file in place of none.

#include "tests/support/WindowManagerAtoms.h"
#include "tests/support/ProcessWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void printFigure (const std::string& label, const std::string& name, double value, const std::string& unit,
                  long sends = -1)
{
    const auto extra = sends >= 0 ? ", \"sends\": " + std::to_string (sends) : std::string();
    std::printf ("{\"group\": \"%s\", \"name\": \"%s\", \"value\": %.4f, \"unit\": \"%s\"%s}\n", label.c_str(),
                 name.c_str(), value, unit.c_str(), extra.c_str());
    std::fflush (stdout);
}

/** Prints each step of the program's timeline: its time from start (a steady clock reading, which every
    process shares) and the pedal's message count. */
void printTimeline (const std::string& label, const std::string& path, Clock::time_point start)
{
    std::ifstream in (path);
    std::string line;
    const auto startNs = std::chrono::duration_cast<std::chrono::nanoseconds> (start.time_since_epoch()).count();

    while (std::getline (in, line))
    {
        const auto firstTab = line.find ('\t');
        const auto secondTab = line.find ('\t', firstTab + 1);
        if (firstTab == std::string::npos || secondTab == std::string::npos)
            continue;

        const auto atNs = std::strtoll (line.c_str() + firstTab + 1, nullptr, 10);
        const auto sends = std::strtol (line.c_str() + secondTab + 1, nullptr, 10);
        printFigure (label, "step " + line.substr (0, firstTab), (double)(atNs - startNs) / 1.0e6, "ms", sends);
    }
}

int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

/** True once a viewable top-level window of the process shows anything but the blank it was mapped with:
    its middle row of pixels is read back from the server. */
bool hasPaintedWindow (Display* display, pid_t pid, Atom pidAtom)
{
    for (const auto& [window, attributes] : kz::test::viewableWindowsOf (display, pid, pidAtom))
    {
        if (attributes.width < 100 || attributes.height < 100)
            continue;

        bool painted = false;
        if (auto* row = XGetImage (display, window, 0, attributes.height / 2, (unsigned)attributes.width, 1, AllPlanes,
                                   ZPixmap))
        {
            for (int x = 0; x < attributes.width && ! painted; ++x)
                painted = (XGetPixel (row, x, 0) & 0xffffff) != 0;
            XDestroyImage (row);
        }

        if (painted)
            return true;
    }

    return false;
}

std::string readFile (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** A "Name:  value" field of a /proc status file. */
long statusField (const std::string& status, const std::string& field)
{
    const auto at = status.find (field + ":");
    return at == std::string::npos ? 0 : std::strtol (status.c_str() + at + field.size() + 1, nullptr, 10);
}

/** What the kernel counted for the process so far. */
struct Sample
{
    double cpuSeconds = 0;
    long wakeUps = 0;
    long messageThreadWakeUps = 0;
    // Voluntary context switches by thread id, with the thread's name.
    std::map<std::string, std::pair<std::string, long>> threads;
    Clock::time_point time;
};

Sample sample (pid_t pid)
{
    Sample s;
    s.time = Clock::now();

    // utime and stime are fields 14 and 15 of /proc/<pid>/stat, counted after the command's closing ')'.
    const auto stat = readFile ("/proc/" + std::to_string (pid) + "/stat");
    const auto close = stat.rfind (')');
    if (close != std::string::npos)
    {
        std::istringstream fields (stat.substr (close + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int k = 3; k <= 15 && fields >> field; ++k)
        {
            if (k == 14)
                utime = std::stoull (field);
            if (k == 15)
                stime = std::stoull (field);
        }
        s.cpuSeconds = (double)(utime + stime) / (double)sysconf (_SC_CLK_TCK);
    }

    // A thread that sleeps and is woken counts one voluntary context switch.
    const auto tasks = "/proc/" + std::to_string (pid) + "/task";
    if (auto* dir = opendir (tasks.c_str()))
    {
        while (auto* entry = readdir (dir))
        {
            if (entry->d_name[0] == '.')
                continue;

            const auto switches =
                statusField (readFile (tasks + "/" + entry->d_name + "/status"), "voluntary_ctxt_switches");
            s.wakeUps += switches;
            if (std::to_string (pid) == entry->d_name)
                s.messageThreadWakeUps = switches;

            auto name = readFile (tasks + "/" + entry->d_name + "/comm");
            while (! name.empty() && (name.back() == '\n' || name.back() == ' '))
                name.pop_back();
            for (auto& c : name)
                if (c == '"' || c == '\\' || (unsigned char)c < 0x20)
                    c = '_';
            s.threads[entry->d_name] = { std::to_string (pid) == entry->d_name ? std::string ("message thread") : name,
                                         switches };
        }
        closedir (dir);
    }

    return s;
}

std::string makePrivateRoot()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr && *base == '/' ? base : "/tmp") + "/kz-probe-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    for (auto* name : { "config", "runtime", "data", "tmp" })
        ::mkdir ((pattern + "/" + name).c_str(), 0700);

    return pattern;
}

/** Puts a settings file in place as the program's own, so that it starts as a returning user's would. */
bool copySettings (const std::string& from, const std::string& folder)
{
    std::ifstream in (from, std::ios::binary);
    if (! in || ::mkdir (folder.c_str(), 0700) != 0)
        return false;

    std::ofstream out (folder + "/Kestrum Zoom.cfg", std::ios::binary);
    out << in.rdbuf();
    return (bool)out;
}

void stopProgram (pid_t pid)
{
    ::kill (pid, SIGTERM);

    for (int i = 0; i < 60; ++i)
    {
        if (::waitpid (pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
}
} // namespace

int main (int argc, char** argv)
{
    std::string program, label = "app";
    std::vector<std::string> environment;
    std::string settingsFile;
    bool useReadyFile = false;
    bool useTimeline = false;
    int memoryAfterMs = 5000;
    int idleSeconds = 20;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;

        if (arg == "--program" && hasValue)
            program = argv[++i];
        else if (arg == "--label" && hasValue)
            label = argv[++i];
        else if (arg == "--env" && hasValue)
            environment.push_back (argv[++i]);
        else if (arg == "--settings" && hasValue)
            settingsFile = argv[++i];
        else if (arg == "--ready-file")
            useReadyFile = true;
        else if (arg == "--timeline")
            useTimeline = true;
        else if (arg == "--memory-after-ms" && hasValue)
            memoryAfterMs = std::atoi (argv[++i]);
        else if (arg == "--idle-seconds" && hasValue)
            idleSeconds = std::atoi (argv[++i]);
        else
        {
            std::fprintf (stderr, "kz_app_probe: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    Display* display = XOpenDisplay (nullptr);
    if (program.empty() || display == nullptr)
    {
        std::fprintf (stderr, "kz_app_probe: needs --program and an X display\n");
        return 2;
    }

    XSetErrorHandler (ignoreXErrors);
    kz::test::createWindowManagerAtoms (display);
    const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    const auto root = makePrivateRoot();
    const auto readyFile = root + "/tmp/ready";
    const auto timelineFile = root + "/tmp/timeline";

    if (! settingsFile.empty() && ! copySettings (settingsFile, root + "/config/Kestrum Zoom"))
    {
        std::fprintf (stderr, "kz_app_probe: cannot use the settings file %s\n", settingsFile.c_str());
        return 2;
    }

    const auto start = Clock::now();
    const pid_t pid = ::fork();

    if (pid == 0)
    {
        ::setenv ("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv ("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv ("TMPDIR", (root + "/tmp").c_str(), 1);
        if (useReadyFile)
            ::setenv ("KZ_EMULATED_READY_FILE", readyFile.c_str(), 1);
        if (useTimeline)
            ::setenv ("KZ_EMULATED_TIMELINE_FILE", timelineFile.c_str(), 1);
        for (auto& e : environment)
            ::putenv (const_cast<char*> (e.c_str()));

        ::execl (program.c_str(), program.c_str(), (char*)nullptr);
        std::perror ("exec");
        std::_Exit (127);
    }

    int status = 0;
    bool painted = false;

    while (msSince (start) < 30000)
    {
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            std::fprintf (stderr, "kz_app_probe: the program ended before showing a window\n");
            return 1;
        }

        if ((painted = hasPaintedWindow (display, pid, pidAtom)))
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    if (! painted)
    {
        stopProgram (pid);
        std::fprintf (stderr, "kz_app_probe: no painted window within 30 s\n");
        return 1;
    }

    const auto firstPaint = Clock::now();
    printFigure (label, "first painted window", msSince (start), "ms");

    // The memory is read at its time while the ready file is watched from the first paint on, so that
    // neither figure waits for the other.
    const auto memoryDue = firstPaint + std::chrono::milliseconds (memoryAfterMs);
    std::optional<double> readyAfterMs;
    std::optional<double> residentMb;

    while (! residentMb || (useReadyFile && ! readyAfterMs && msSince (start) < 120000))
    {
        if (useReadyFile && ! readyAfterMs && ::access (readyFile.c_str(), F_OK) == 0)
            readyAfterMs = msSince (start);

        if (! residentMb && Clock::now() >= memoryDue)
            residentMb = (double)statusField (readFile ("/proc/" + std::to_string (pid) + "/status"), "VmRSS") / 1024.0;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    printFigure (label, "resident memory " + std::to_string (memoryAfterMs / 1000) + " s later", *residentMb, "MB");

    if (useReadyFile)
    {
        if (! readyAfterMs)
        {
            stopProgram (pid);
            std::fprintf (stderr, "kz_app_probe: the emulated pedal was not loaded within 120 s\n");
            return 1;
        }

        printFigure (label, "pedal open and loaded", *readyAfterMs, "ms");
        // Let what follows the load (the editor view, the first polls, the idle look) pass before measuring.
        std::this_thread::sleep_for (std::chrono::seconds (2));
    }

    if (useTimeline)
        printTimeline (label, timelineFile, start);

    const auto before = sample (pid);
    std::this_thread::sleep_for (std::chrono::seconds (idleSeconds));
    const auto after = sample (pid);
    const auto seconds = std::chrono::duration<double> (after.time - before.time).count();

    printFigure (label, "idle CPU", 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds, "%");
    printFigure (label, "idle wake-ups", (double)(after.wakeUps - before.wakeUps) / seconds, "/s");
    printFigure (label, "idle message-thread wake-ups",
                 (double)(after.messageThreadWakeUps - before.messageThreadWakeUps) / seconds, "/s");

    // The same by thread, threads of one name added up: which of them still wakes with nothing to do.
    std::map<std::string, long> byName;
    for (const auto& [tid, thread] : after.threads)
    {
        const auto earlier = before.threads.find (tid);
        byName[thread.first] += thread.second - (earlier != before.threads.end() ? earlier->second.second : 0);
    }
    for (const auto& [name, wakeUps] : byName)
        if (wakeUps > 0)
            printFigure (label, "idle wake-ups, thread " + name, (double)wakeUps / seconds, "/s");

    stopProgram (pid);
    XCloseDisplay (display);

    if (! root.empty())
        std::system (("rm -rf '" + root + "'").c_str());

    return 0;
}
