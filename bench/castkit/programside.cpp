/*
 * Carries a side that is a separate program through its life: launch() creates the PeerProcess,
 * askToStop() writes the stop command, and finish() waits and takes the CPU time. Each of these
 * copes with a process that was never launched.
 */
#include "programside.h"

#include <cstdio>

ProgramSide::ProgramSide(std::string program, std::string stopCommand, int quitLimitMs)
    : m_program(std::move(program)), m_stopCommand(std::move(stopCommand)), m_quitLimitMs(quitLimitMs)
{
}

bool ProgramSide::launch(std::vector<std::string> arguments, const std::vector<std::string>& extraEnv,
                         const std::string& outputFile, SideFigures& figures)
{
    // The program's name becomes argv[0], so callers pass only the options.
    arguments.insert(arguments.begin(), m_program);
    m_process = std::make_unique<PeerProcess>(arguments, extraEnv, outputFile);
    if (!m_process->started()) {
        figures.failure = m_program + " did not start";
        return false;
    }
    return true;
}

double ProgramSide::residentMiB() const
{
    return m_process ? MemoryTrace::residentMiB(m_process->pid()) : 0;
}

void ProgramSide::askToStop(SideFigures& figures)
{
    if (!m_process)
        return;
    // The threads are read before the command is sent, since they vanish from /proc once the
    // program quits.
    figures.threads = ThreadCpu::of(m_process->pid()).since(ThreadCpu());
    m_process->tell(m_stopCommand);
}

void ProgramSide::finish(SideFigures& figures)
{
    if (!m_process)
        return;
    if (!m_process->finish(m_quitLimitMs))
        figures.failure = m_program + " did not quit within " + std::to_string(m_quitLimitMs) + " ms";
    // Valid after a kill too, because PeerProcess::finish() collects the child in both cases.
    figures.cpuSeconds = m_process->cpuSeconds();
    const std::string said = outputTail();
    // "rror" matches both "Error" and "error", so a program that quit in time but reported trouble
    // is shown as well.
    if (!figures.failure.empty() || said.find("rror") != std::string::npos)
        std::fprintf(stderr, "%s said:\n%s\n", m_program.c_str(), said.c_str());
}

std::string ProgramSide::outputTail() const
{
    return m_process ? m_process->outputTail() : std::string();
}
