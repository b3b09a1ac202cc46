// A fresh process that sets the plug-in up and makes many threads call one family of
// functions (support/call_families.h) at the same moment, as the first calls of each:
// prints every thread's answers, one line per call, so that a test can compare them with
// a lone thread's. Usage: first_calls FAMILY THREADS [KEY_FOLDER], the folder holding the
// RSA key pair as private.pem and public.pem (the same for every process).
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "support/call_families.h"

namespace {

std::string one_line(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else if (c == '\\') line += "\\\\";
    else line += c;
  }
  return line;
}

std::string file_text(const boost::filesystem::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: first_calls FAMILY THREADS [KEY_FOLDER]\n", stderr);
    return 2;
  }
  const std::string family_name = argv[1];
  const int threads = std::atoi(argv[2]);
  const auto scratch = boost::filesystem::temp_directory_path() /
                       boost::filesystem::unique_path("vl-first-calls-%%%%%%%%");
  vltest::FamilyInputs shared;
  if (argc == 4) {
    shared.private_key_pem = file_text(boost::filesystem::path(argv[3]) / "private.pem");
    shared.public_key_pem = file_text(boost::filesystem::path(argv[3]) / "public.pem");
  }

  // The families of every thread, each with a folder of its own, made before the plug-in
  // is set up.
  std::vector<vltest::CallFamily> families;
  for (int t = 0; t < threads; ++t) {
    vltest::FamilyInputs inputs = shared;
    inputs.folder = (scratch / std::to_string(t)).string();
    boost::filesystem::create_directories(inputs.folder);
    for (auto& family : vltest::call_families(inputs))
      if (family.name == family_name) families.push_back(std::move(family));
  }
  if (families.size() != static_cast<std::size_t>(threads)) {
    std::fprintf(stderr, "no family %s\n", family_name.c_str());
    return 2;
  }

  std::vector<std::vector<std::string>> answers(threads);
  {
    vltest::PluginSession session;
    std::barrier start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        start.arrive_and_wait();
        for (const auto& probe : families[t].probes)
          answers[t].push_back(probe.name + ": " + one_line(vltest::answer_of(probe.call())));
      });
    for (auto& worker : workers) worker.join();
  }
  boost::system::error_code ignored;
  boost::filesystem::remove_all(scratch, ignored);
  for (int t = 0; t < threads; ++t)
    for (const auto& answer : answers[t]) std::printf("%d %s\n", t, answer.c_str());
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "first_calls: %s\n", e.what());
  return 1;
}
