// A temporary home folder for the assistants' files, and a place that
// points at it with a fixed clock.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/integrations/assistant_place.hpp"

namespace wenlo::integrations::test {

class HomeFixture : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so it needs a writable string. Each test gets a
  // folder of its own.
  HomeFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-home-XXXXXX").string();
    home_ = ::mkdtemp(pattern.data());
  }
  // The error_code form keeps a failed cleanup from throwing out of a destructor.
  ~HomeFixture() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  const std::filesystem::path& home() const { return home_; }
  // 2025-03-14 09:30:05 UTC; tests run with TZ=UTC.
  AssistantPlace place(const FileLayer* files = &system_files()) const {
    return AssistantPlace{home_, home_ / "bin/wenlo", fixed_clock(Timestamp::from_parts(1741944605, 0)), files};
  }

  // Replaces what the file held. It creates missing folders, home included, so it also works after
  // a test has removed home. Binary mode keeps the bytes as given.
  void put(const std::string& relative, const std::string& text) const {
    auto file = home_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string text_of(const std::string& relative) const { return text_at(home_ / relative); }
  // A file that cannot be opened also gives an empty string.
  static std::string text_at(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Follows links, so a link reports its target's mode. The mask drops the file type and leaves
  // the permission bits.
  static unsigned mode_of(const std::filesystem::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 0777;
  }

 private:
  std::filesystem::path home_;
};

}  // namespace wenlo::integrations::test
