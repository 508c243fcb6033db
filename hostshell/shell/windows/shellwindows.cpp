/*
 * Joins the program's window layer to its companion window makers.
 */
#include "shellwindows.h"

#include "companionwindows.h"
#include "programwindows.h"

std::unique_ptr<ShellWindows> createProgramWindows()
{
    return std::make_unique<ProgramWindows>(companionWindowMakers());
}
