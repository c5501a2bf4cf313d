#pragma once
// One `qagame` process driven through its standard input and output (docs/automation.md): the
// test owns the process by its pid, writes one command a line and reads the one answer line,
// never waiting longer than the command's own bound. The game's log (standard error) goes to a
// file next to the screenshots. Destroying the object ends the input, which quits the game,
// and kills the pid if it has not gone within a few seconds.

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qa::e2e {

class GameProcess {
public:
    // Throws std::runtime_error when the program cannot be spawned.
    GameProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& logFile);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // The answer line, or "error no answer within N ms" when none comes in time.
    std::string command(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(5));
    pid_t pid() const { return pid_; }

private:
    std::string readLine(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int in_ = -1;   // the game's standard input
    int out_ = -1;  // the game's standard output
    std::string pending_;
};

// A word of a command in double quotes with JSON escapes, for paths and texts with blanks.
std::string quoted(const std::string& word);

// A port on 127.0.0.1 that was free a moment ago, for a server the test points its games at.
std::uint16_t freeLoopbackPort();

}  // namespace qa::e2e
