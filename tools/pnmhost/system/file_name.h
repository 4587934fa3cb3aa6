// File names inside pnmhost are UTF-8 on every system, as the module and the kernel take them.
#pragma once

#include <filesystem>
#include <string>

// The path that a UTF-8 name stands for, for pnmhost's own looks at a file: on Windows the name's
// characters, elsewhere its bytes as they are.
std::filesystem::path pathOfName(const std::string& name);
// Where the last folder separator of `path` stands: "/", and on Windows "\" too. npos when it
// has none.
std::string::size_type lastSlash(const std::string& path);
// Where --out-dir puts what `in` becomes: "folder/" and in's name without its folders and its
// last extension, then `extension` (".pgm"). On Windows a drive's colon ends the folders too
// ("C:photo.pgm" is "photo"). A name that starts with its only dot keeps it (".hidden").
std::string nameInFolder(const std::string& folder, const std::string& in, const std::string& extension);
