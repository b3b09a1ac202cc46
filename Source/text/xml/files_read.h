// The local files a compilation read (a stylesheet's imports and includes), each with what
// a look at it tells of its version, so that what was compiled from them is reused only
// while none of them changed.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

class FilesRead {
 public:
  // Notes the file the XML library is about to open by this URL or path, before it is
  // read (a change while it is read shows on the next look). A file that cannot be looked
  // at, or that changed too recently, unsettles the list.
  void add(const char* url);
  // Every file read could be looked at, and each had last changed long enough before that
  // a later change shows a new change time: file times advance in ticks of the kernel's
  // clock (whole seconds on some file systems), so a file rewritten twice within one tick
  // could show the same times and size after the second write as after the first.
  bool settled() const noexcept { return settled_; }
  bool empty() const noexcept { return files_.empty(); }
  // Each file still shows what it showed when it was read (an unsettled list never does).
  bool unchanged() const;

 private:
  struct Stamp {
    std::string path;
    dev_t device;
    ino_t inode;
    off_t size;
    // Written and changed, to the nanosecond: a file rewritten in place with its old
    // modification time put back (as cp -p does) still shows a new change time.
    timespec modified, changed;
    bool operator==(const Stamp& other) const noexcept;
  };
  static bool look_at(const std::string& path, Stamp& stamp);

  std::vector<Stamp> files_;
  bool settled_ = true;
};

// While one lives, every file the XML library opens on this thread is added to `files`.
class RecordFilesRead {
 public:
  explicit RecordFilesRead(FilesRead& files) noexcept;
  RecordFilesRead(const RecordFilesRead&) = delete;
  RecordFilesRead& operator=(const RecordFilesRead&) = delete;
  ~RecordFilesRead();

  // Called by the library's entity loader for each local file it lets through.
  static void opening(const char* url);

 private:
  FilesRead* outer_;
};

// The local path that the library opens for a URL or path: a file: URI's path, or a path,
// as written, or unescaped where that names no file (the library tries them in that order).
std::string LocalPathOf(const char* url);
