#include "text/xml/files_read.h"

#include <sys/stat.h>

#include <libxml/uri.h>

#include "text/xml/xml_document.h"

namespace {

thread_local FilesRead* t_recording = nullptr;

bool same_time(const timespec& a, const timespec& b) noexcept {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// How long after its last change a file counts as settled: well past a tick of the
// kernel's clock where the file system keeps nanoseconds, two seconds where it keeps whole
// (or even) seconds only.
timespec settling_time(const timespec& changed) noexcept {
  return changed.tv_nsec != 0 ? timespec{0, 50'000'000} : timespec{2, 0};
}

bool settled_at(const timespec& changed, const timespec& now) noexcept {
  const timespec wait = settling_time(changed);
  timespec ready{changed.tv_sec + wait.tv_sec, changed.tv_nsec + wait.tv_nsec};
  if (ready.tv_nsec >= 1'000'000'000) {
    ready.tv_sec += 1;
    ready.tv_nsec -= 1'000'000'000;
  }
  return now.tv_sec != ready.tv_sec ? now.tv_sec > ready.tv_sec : now.tv_nsec >= ready.tv_nsec;
}

bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string LocalPathOf(const char* url) {
  std::string path = url;
  if (path.rfind("file://localhost/", 0) == 0)
    path.erase(0, 16);
  else if (path.rfind("file:///", 0) == 0)
    path.erase(0, 7);
  else if (path.rfind("file:/", 0) == 0)
    path.erase(0, 5);
  if (exists(path)) return path;
  XMLString unescaped(reinterpret_cast<xmlChar*>(xmlURIUnescapeString(path.c_str(), 0, nullptr)));
  return unescaped == nullptr ? path : XMLStringText(unescaped.get());
}

bool FilesRead::Stamp::operator==(const Stamp& other) const noexcept {
  return device == other.device && inode == other.inode && size == other.size &&
         same_time(modified, other.modified) && same_time(changed, other.changed);
}

bool FilesRead::look_at(const std::string& path, Stamp& stamp) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  stamp.modified = status.st_mtim;
  stamp.changed = status.st_ctim;
  return true;
}

void FilesRead::add(const char* url) {
  Stamp stamp{};
  stamp.path = LocalPathOf(url);
  timespec now{};
  // The change time is the kernel's own clock at the change (a modification time may be
  // set to anything).
  if (!look_at(stamp.path, stamp) || ::clock_gettime(CLOCK_REALTIME, &now) != 0 ||
      !settled_at(stamp.changed, now)) {
    settled_ = false;
    return;
  }
  files_.push_back(std::move(stamp));
}

bool FilesRead::unchanged() const {
  if (!settled_) return false;
  for (const Stamp& file : files_) {
    Stamp now{};
    if (!look_at(file.path, now) || !(now == file)) return false;
  }
  return true;
}

RecordFilesRead::RecordFilesRead(FilesRead& files) noexcept : outer_(t_recording) {
  t_recording = &files;
}

RecordFilesRead::~RecordFilesRead() { t_recording = outer_; }

void RecordFilesRead::opening(const char* url) {
  if (t_recording != nullptr) t_recording->add(url);
}
