/*
 * Writes the given bytes out once, during construction, and leaves the deletion of both file and
 * folder to the directory member.
 */
#pragma once
// A file with given contents in a fresh temporary directory, removed with
// the object.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/support/ScratchDirectory.h"

namespace Orvane::Testing {

class ScratchFile {
 public:
  explicit ScratchFile(std::string_view contents, std::string_view name = "scratch.bin") {
    // The name's bytes are taken as UTF-8, whatever narrow encoding the platform uses.
    path_ = directory_.Path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
    std::ofstream out(path_, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + path_.string());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // The path as UTF-8.
  std::string Path() const {
    std::u8string u = path_.u8string();
    return {u.begin(), u.end()};
  }
  std::u16string Path16() const { return path_.u16string(); }
  const std::filesystem::path& Directory() const { return directory_.Path(); }

 private:
  // Built before the constructor's body needs it, and destroyed even if that body throws, so a
  // failed write leaves no folder behind.
  ScratchDirectory directory_;
  std::filesystem::path path_;
};

}  // namespace Orvane::Testing
