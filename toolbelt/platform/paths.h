#pragma once
// Paths of this process and its modules. Paths are UTF-8 and use "/".

#include <string>
#include <string_view>

namespace kxplat {

// Joins two path pieces with exactly one "/" between them.
std::string joinPath(std::string_view dir, std::string_view name);

// The part of a path before its last "/" (empty when it has none).
std::string dirOfPath(std::string_view path);
// The part after the last "/".
std::string fileNameOfPath(std::string_view path);
// The file name without its extension; the extension is cut only when the
// last "." comes after the last "/".
std::string baseNameOfPath(std::string_view path);

// The running executable (from /proc/self/exe), its folder and base name.
std::string executablePath();
std::string executableDir();
std::string executableBaseName();

// The file of the module that holds `symbolInModule` (dladdr), and its folder.
std::string moduleFileOf(const void* symbolInModule);
std::string moduleDirOf(const void* symbolInModule);

// "Hostshell" -> "libhostshell.so": the one mapping from a library's base
// name to its file name.
std::string libraryFileName(std::string_view baseName);

} // namespace kxplat
