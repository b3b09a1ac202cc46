// The attachments of the thread's next mail: files the database names, sent from where
// they are, and copies of container data, written into a private folder of the list's own
// under the attachment folder (one numbered folder per copy) and removed again when the
// list is emptied.
#pragma once

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "fmx/types.h"
#include "net/mail_message.h"

class VLSMTPContainerAttachments {
 public:
  VLSMTPContainerAttachments() = default;
  ~VLSMTPContainerAttachments() { clear(); }
  VLSMTPContainerAttachments(const VLSMTPContainerAttachments&) = delete;
  VLSMTPContainerAttachments& operator=(const VLSMTPContainerAttachments&) = delete;

  // A file of the database's: attached unchanged, never copied or removed.
  void add(const boost::filesystem::path& path, const std::string& type);
  // A copy of the bytes named by the last component of `file_name` ("", "." and ".." are
  // refused with 22, a name holding a line break with kMailLineBreak) in a folder of its
  // own inside the list's private folder under `attachment_folder`, so copies of one name
  // stay apart; 0 or the error number, and nothing is added then.
  fmx::errcode add(const std::string& file_name, const std::vector<char>& bytes,
                   const std::string& type, const boost::filesystem::path& attachment_folder);
  // Removes the copies (and the private folder) and empties the list; 0 or the first
  // error number of a removal. Touches only what this list wrote.
  fmx::errcode clear();

  std::vector<MailAttachment> list() const;

 private:
  struct Entry {
    boost::filesystem::path path;
    std::string type;
    bool copy;  // written by this list
  };
  fmx::errcode make_private_folder(const boost::filesystem::path& attachment_folder);

  std::vector<Entry> entries_;
  boost::filesystem::path private_folder_;  // made with mkdtemp; empty until the first copy
};

// The folder the copies go under: "Velmora/SMTP_Attachments" inside the temporary folder.
boost::filesystem::path AttachmentFolder(const boost::filesystem::path& temporary_folder);

extern thread_local VLSMTPContainerAttachments g_smtp_attachments;
