#pragma once
// A side that is a reference program of its own: its memory is read from
// its process, its threads just before it is told to stop (through its
// standard input), its CPU time once it has ended.

#include "liveside.h"
#include "peerprocess.h"

#include <memory>
#include <string>
#include <vector>

class ProgramSide : public LiveSide {
public:
    double residentMiB() const override;
    void askToStop(SideFigures& figures) override;
    void finish(SideFigures& figures) override;

protected:
    // `stopCommand` is written to its standard input; it then has
    // `quitLimitMs` to save and leave before it is killed.
    ProgramSide(std::string program, std::string stopCommand, int quitLimitMs);

    const std::string& program() const { return m_program; }
    // Starts it (argv[0] is the program); false, with figures.failure, when
    // it did not start.
    bool launch(std::vector<std::string> arguments, const std::vector<std::string>& extraEnv,
                const std::string& outputFile, SideFigures& figures);
    // The last of what it wrote, once it has ended.
    std::string outputTail() const;

private:
    const std::string m_program;
    const std::string m_stopCommand;
    const int m_quitLimitMs;
    std::unique_ptr<PeerProcess> m_process;
};
