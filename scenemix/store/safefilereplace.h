#pragma once
// Replacing a file so that its name always holds a complete version: the
// new content is written and synced as "<file>.new", the current file is
// kept as "<file>.old" (a second link to it), "<file>.new" is renamed over
// the file, then "<file>.old" is removed. A crash at any point leaves the
// old or the new file under the name.

#include <string>

namespace safefilereplace {

enum class Step {
    NewWritten,  // "<file>.new" is complete on disk
    OldKept,     // "<file>.old" names the current file
    Replaced,    // the name holds the new file
};

// False, and the file untouched, when the new content cannot be written.
// The new file is private to the user (0600).
bool replaceFile(const std::string& path, const std::string& content);

// Test hook: called after each step (for example to end the process there).
void setStepHookForTesting(void (*hook)(Step step));

} // namespace safefilereplace
