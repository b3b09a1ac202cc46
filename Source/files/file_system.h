// The plug-in's file-system layer: writing a byte buffer to a file, listing, copying and
// sizing folders. Error numbers are the platform's errno values.
#pragma once

#include <cstdint>
#include <functional>
#include <ios>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "fmx/types.h"

namespace vl_files {
// The write modes callers use; output is always added.
constexpr std::ios_base::openmode kReplaceMode = std::ios_base::binary | std::ios_base::ate;
constexpr std::ios_base::openmode kAppendMode = std::ios_base::app;
constexpr std::ios_base::openmode kTruncateMode = std::ios_base::trunc;

// Entry types of a listing.
constexpr int64_t kListEverything = 0;
constexpr int64_t kListFiles = 1;
constexpr int64_t kListFolders = 2;
}  // namespace vl_files

using VLPathList = std::vector<std::wstring>;

// Writes the bytes to the file, creating missing parent folders. 0 on success, otherwise
// the error number. A path without a folder part is never written (22). File errors are
// answered, never thrown.
fmx::errcode write_to_file(const boost::filesystem::path& path, const std::vector<char>& bytes,
                           std::ios_base::openmode mode);

// Writes all the bytes to the open descriptor; 0 or the error number.
fmx::errcode write_all(int fd, const std::vector<char>& bytes);

// Full paths of the entries below the folder (depth first, a folder before its contents),
// folder links followed. A folder link that leads back to a folder on the current path is
// listed but not entered. Raises VLPlugin_Exception with the file-system error's number.
std::unique_ptr<VLPathList> list_files_in_directory(const boost::filesystem::path& folder,
                                                    int64_t type_filter, bool recurse,
                                                    bool include_hidden);

// Calls `visit` with the path of every entry below the folder (hidden ones too) and whether
// it is a folder, in the order and with the link rule of list_files_in_directory. Raises as
// it does.
void for_each_entry_below(const boost::filesystem::path& folder,
                          const std::function<void(const std::string&, bool)>& visit);

// Removes the folder text from the front of every listed path that begins with it.
void strip_folder_prefix(VLPathList& list, const std::wstring& folder);

// Copies a file, or a folder with everything below it; an existing target fails with 17.
// A folder is never copied into its own subtree (22, nothing written). Raises the
// file-system error of the first step that fails; earlier copies stay.
bool recursive_directory_copy(const boost::filesystem::path& from,
                              const boost::filesystem::path& to);

// Removes a file or link, or a folder with everything below it; a missing path is no error.
// Folders are walked by open handles and never through a link, so nothing outside the
// folder given is removed, even when a folder inside it is swapped for a link meanwhile.
// Raises the file-system error of the step that fails.
void remove_tree(const boost::filesystem::path& path);

// A file's size, or the summed sizes of every non-folder entry below a folder (a link
// counts its own size; pipes, sockets and devices below it count 0).
uint64_t file_or_directory_size(const boost::filesystem::path& path);

// The path's bytes (UTF-8 on this platform) as wide characters; a byte that is not part of
// a UTF-8 sequence becomes U+FFFD.
std::wstring path_as_wide(const boost::filesystem::path& path);
std::wstring path_as_wide(const std::string& path);

// The file a path names once every symbolic link on its last component is followed, each
// link read relative to its own folder; a dangling link gives the path it points at. Empty
// when the chain loops or a link cannot be read.
boost::filesystem::path final_link_target(boost::filesystem::path path);
