// XSLT transformation of XML text in memory, with the libraries' messages collected.
#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

// The transformation's output; empty text when it went to `output` (which is replaced).
// XML, stylesheet and transformation problems come back as the collected messages (never
// empty), followed by "no result for URL" when the XML came from `xml_path`. An output file
// that cannot be written raises VLPlugin_Exception with the error number; a message that
// could not be stored raises a plain exception.
std::string ApplyXSLTInMemory(const std::string& xml, const std::string& xslt,
                              const boost::filesystem::path& output,
                              const boost::filesystem::path& xml_path);


// While one lives, the thread lets go of the lock under which stylesheets compile one at a
// time, if it holds it: a file that a stylesheet imports may be slow to read (a named pipe,
// a slow file system), and other threads' compiles need not wait for it.
class CompileLockPause {
 public:
  CompileLockPause();
  CompileLockPause(const CompileLockPause&) = delete;
  CompileLockPause& operator=(const CompileLockPause&) = delete;
  ~CompileLockPause();

 private:
  bool paused_;
};
