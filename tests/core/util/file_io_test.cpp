#include "core/util/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

namespace wenlo {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wenlo-io-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  std::string contents(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
};

TEST_F(FileIoTest, ReadsRegularFilesUpToTheCapOnly) {
  std::ofstream(at("five")) << "12345";
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  fs::create_directory(at("dir"));
  EXPECT_EQ(read_regular_file(at("five"), 5).value(), "12345");
  EXPECT_EQ(read_regular_file(at("five"), 4).error(), "the file is larger than 4 bytes");
  EXPECT_EQ(read_regular_file_prefix(at("five"), 2).value(), "12");
  EXPECT_EQ(read_regular_file(at("pipe"), 10).error(), "not a regular file") << "a FIFO must not block";
  EXPECT_EQ(read_regular_file(at("dir"), 10).error(), "not a regular file");
  EXPECT_EQ(read_regular_file(at("none"), 10).error(), "No such file or directory (os error 2)");
}

TEST_F(FileIoTest, AtomicWriteCreatesOrReplacesWhole) {
  ASSERT_TRUE(write_file_atomically(at("new"), std::string("a\0b", 3)));
  EXPECT_EQ(contents("new"), std::string("a\0b", 3));
  std::ofstream(at("old")) << "a much longer old text";
  ::chmod(at("old").c_str(), 0600);
  ASSERT_TRUE(write_file_atomically(at("old"), "short"));
  EXPECT_EQ(contents("old"), "short");
  struct stat info {};
  ::stat(at("old").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(entries(), 2u) << "no temporary file stays behind";
}

TEST_F(FileIoTest, AFailedWriteLeavesTheOldFile) {
  // The rename cannot replace a folder: the write fails after the bytes went
  // to the temporary file, which must go, and the folder stays as it was.
  fs::create_directories(at("target/inside"));
  auto failed = write_file_atomically(at("target"), "new");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(at("target/inside")));
  EXPECT_EQ(entries(), 1u);

  // Where the temporary file cannot even be made, the old file is untouched.
  std::ofstream(at("kept")) << "old";
  if (::geteuid() != 0) {
    ::chmod(dir_.c_str(), 0500);
    EXPECT_FALSE(write_file_atomically(at("kept"), "new"));
    ::chmod(dir_.c_str(), 0700);
    EXPECT_EQ(contents("kept"), "old");
  }
  EXPECT_FALSE(write_file_atomically(at("missing/kept"), "new"));
  EXPECT_EQ(contents("kept"), "old");
}

// Only a regular file, or nothing, is replaced; a link is followed to its
// regular file, which is replaced and the link kept. Anything else is left
// as it was.
TEST_F(FileIoTest, AtomicWriteReplacesOnlyRegularFiles) {
  std::ofstream(at("real")) << "old";
  fs::create_symlink(at("real"), at("link"));
  fs::create_symlink("real", at("relative-link"));
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  fs::create_symlink(at("pipe"), at("link-to-pipe"));
  fs::create_symlink("/dev/null", at("link-to-device"));
  fs::create_symlink(at("nothing"), at("dangling"));
  struct Case {
    const char* name;
    std::string error;  // empty: written
    const char* holds;  // the file that then holds the text
  };
  const Case cases[] = {
      {"link", "", "real"},
      {"relative-link", "", "real"},
      {"pipe", "not a regular file", nullptr},
      {"link-to-pipe", "not a regular file", nullptr},
      {"link-to-device", "not a regular file", nullptr},
      {"dangling", "not a regular file", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto written = write_file_atomically(at(c.name), c.name);
    if (c.error.empty()) {
      ASSERT_TRUE(written) << written.error();
      EXPECT_EQ(contents(c.holds), c.name);
      EXPECT_TRUE(fs::is_symlink(at(c.name)));
    } else {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error(), c.error);
    }
  }
  EXPECT_EQ(fs::status(at("pipe")).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
  EXPECT_FALSE(fs::exists(at("nothing")));
  EXPECT_EQ(entries(), 7u) << "no temporary file stays behind";
}

// The mask comes from the kernel's record, never from setting it: another
// thread creating a file meanwhile gets the mask it expects.
TEST_F(FileIoTest, NewFilesFollowTheMaskWhichIsNeverChanged) {
  const mode_t was = ::umask(027);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 500; ++i) EXPECT_TRUE(write_file_atomically(at("written"), "x"));
    done = true;
  });
  bool mask_seen_changed = false;
  while (!done) {
    const auto name = at("probe");
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    struct stat info {};
    ::fstat(fd, &info);
    ::close(fd);
    ::unlink(name.c_str());
    mask_seen_changed |= (info.st_mode & 0777) != 0640;
  }
  writer.join();
  fs::remove(at("written"));
  ASSERT_TRUE(write_file_atomically(at("fresh"), "x"));
  struct stat fresh {};
  ::stat(at("fresh").c_str(), &fresh);
  ::umask(was);
  EXPECT_FALSE(mask_seen_changed);
  EXPECT_EQ(fresh.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace wenlo
