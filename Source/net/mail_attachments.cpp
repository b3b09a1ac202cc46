#include "net/mail_attachments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <boost/filesystem/operations.hpp>

#include "files/file_system.h"
#include "net/header_names.h"
#include "net/mail_addresses.h"

thread_local VLSMTPContainerAttachments g_smtp_attachments;

namespace fs = boost::filesystem;

boost::filesystem::path AttachmentFolder(const boost::filesystem::path& temporary_folder) {
  return temporary_folder / "Velmora" / "SMTP_Attachments";
}

void VLSMTPContainerAttachments::add(const fs::path& path, const std::string& type) {
  entries_.push_back({path, type, false});
}

// The attachment folder may lie in a shared temporary folder: it must be a real folder of
// ours that no one else can write to, or another user could move our copies.
fmx::errcode VLSMTPContainerAttachments::make_private_folder(const fs::path& attachment_folder) {
  boost::system::error_code ec;
  fs::create_directories(attachment_folder, ec);
  if (ec) return static_cast<fmx::errcode>(ec.value());
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in place of the folder fails the S_ISDIR test
  // below even when it points to a folder.
  if (::lstat(attachment_folder.c_str(), &st) != 0) return static_cast<fmx::errcode>(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return EACCES;
  // mkdtemp replaces the six X in place and creates the folder with mode 0700, so the string must
  // be writable and holds the real path afterwards.
  std::string pattern = (attachment_folder / "XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return static_cast<fmx::errcode>(errno);
  private_folder_ = pattern;
  return 0;
}

fmx::errcode VLSMTPContainerAttachments::add(const std::string& file_name, const std::vector<char>& bytes,
                                             const std::string& type, const fs::path& attachment_folder) {
  const std::string name = fs::path(file_name).filename().string();
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return EINVAL;
  if (HoldsLineBreak(name)) return kMailLineBreak;
  if (private_folder_.empty())
    if (const fmx::errcode code = make_private_folder(attachment_folder); code != 0) return code;
  // Each copy in a folder of its own: two containers of one name are two attachments, each
  // with its own bytes, and the name the mail shows stays the container's.
  const fs::path folder = private_folder_ / std::to_string(entries_.size() + 1);
  boost::system::error_code ec;
  if (!fs::create_directory(folder, ec)) return ec ? static_cast<fmx::errcode>(ec.value()) : EEXIST;
  const fs::path path = folder / name;
  if (const fmx::errcode code = write_to_file(path, bytes, std::ios::binary | std::ios::trunc); code != 0) {
    fs::remove(folder, ec);
    return code;
  }
  entries_.push_back({path, type, true});
  return 0;
}

fmx::errcode VLSMTPContainerAttachments::clear() {
  fmx::errcode first = 0;
  for (const auto& entry : entries_) {
    if (!entry.copy) continue;
    boost::system::error_code ec;
    fs::remove(entry.path, ec);
    if (!ec) fs::remove(entry.path.parent_path(), ec);  // the copy's own folder
    if (ec && first == 0) first = static_cast<fmx::errcode>(ec.value());
  }
  entries_.clear();
  if (!private_folder_.empty()) {
    boost::system::error_code ec;
    fs::remove(private_folder_, ec);  // empty now: only our copies were in it
    if (ec && first == 0) first = static_cast<fmx::errcode>(ec.value());
    private_folder_.clear();
  }
  return first;
}

std::vector<MailAttachment> VLSMTPContainerAttachments::list() const {
  std::vector<MailAttachment> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.emplace_back(entry.path, entry.type);
  return out;
}
