// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"

namespace fluency {

// The file system as the run uses it. Paths and names are UTF-8 text everywhere in the
// program; only this layer speaks the platform's own form of them.

/// Reads the regular file at path whole into bytes, whose memory it reuses. Fails with why it
/// could not be read (a text that names no file).
Result<void> readWholeFile(const std::string& path, std::string& bytes);

/// The path of the entry name of the folder: the folder text, then "/" unless the text ends
/// in "/" or "\\" already (or, on Windows, in ":", as "C:" names the current folder of drive
/// C), then the name; the empty text gives the name alone. The folder text is kept as the user gave
/// it everywhere else.
std::string entryPath(std::string_view folder, std::string_view name);

/// The entry names of the folder, in the order of the platform's listing, without "." and
/// "..", or why the folder could not be listed.
Result<std::vector<std::string>> listFolder(const std::string& folder);

/// What the folder text names: a folder, something else, or nothing.
enum class PathKind { folder, other, missing };
PathKind pathKind(const std::string& path);

/// Opens path for writing bytes, replacing any earlier file; or why it cannot be (the system's
/// text for the error). The caller closes the file.
Result<std::FILE*> openForWriting(const std::string& path);

/// At most maxBytes from the start of the regular file at path (fewer for a shorter file), or
/// why it could not be read (a folder or a device is not read).
Result<std::string> readFileStart(const std::string& path, std::size_t maxBytes);

/// True when the two paths name the same existing folder (or file), however they are written.
bool samePlace(const std::string& a, const std::string& b);

/// The text of a file name in the table's encoding: the platform's narrow encoding. nullopt
/// when the name holds a character that the encoding cannot represent.
std::optional<std::string> toTableEncoding(const std::string& name);

/// The last component of a path.
std::string fileNameOf(const std::string& path);

}  // namespace fluency
