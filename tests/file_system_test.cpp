// The real file seam: which names it opens and makes, and which it refuses.
// A link as the last name (to a file, to a folder, or dangling) and a file
// of another user are refused, and nothing is ever made where a link points.

#include "store/file_system.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temporary_folder.h"

// While set, every lock is refused as if another holder had the file: the
// test program's own flock stands in for the C library's (the store is
// linked in statically).
bool refuse_locks = false;

extern "C" int flock(int fd, int operation) {
  if (refuse_locks) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace claimpad {
namespace {

// The user id that owns nothing of ours ("nobody").
constexpr uid_t other_user = 65534;

class FileSystemTest : public ::testing::Test {
 protected:
  ~FileSystemTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }

  // What an open gave: the errno of a refusal, or 0 for a handle (closed
  // again at once).
  static int refusal_of(const FileResult<int>& opened) {
    if (!opened.ok()) return opened.status.error();
    posix_file_system().close(opened.value);
    return 0;
  }

  std::filesystem::path folder = testing::make_temporary_folder("seam");
  FileSystem& files = posix_file_system();
};

enum class Name { own_file, missing, link_to_file, link_to_folder, dangling_link, foreign_file };

TEST_F(FileSystemTest, LinksAndOtherUsersFilesAreRefusedAndNothingIsMadeThroughALink) {
  const bool can_give_away = ::geteuid() == 0;
  const struct {
    Name name;
    int exclusive, shared, create;  // errno of the refusal, or 0 when opened
  } cases[] = {
      {Name::own_file, 0, 0, EEXIST},
      {Name::missing, 0, ENOENT, 0},
      {Name::link_to_file, ELOOP, ELOOP, EEXIST},
      {Name::link_to_folder, ELOOP, ELOOP, EEXIST},
      {Name::dangling_link, ELOOP, ELOOP, EEXIST},
      {Name::foreign_file, EPERM, EPERM, EEXIST},
  };
  int not_run = 0;
  for (const auto& c : cases) {
    for (int call = 0; call < 3; ++call) {
      SCOPED_TRACE(::testing::Message() << "case " << static_cast<int>(c.name) << " call " << call);
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder / "elsewhere");
      const std::string victim = path("elsewhere/VICTIM");
      testing::write_file_bytes(victim, "Zvictim");
      const std::string name = path("PART22.CLM");
      switch (c.name) {
        case Name::own_file:
          testing::write_file_bytes(name, "own");
          break;
        case Name::missing:
          break;
        case Name::link_to_file:
          std::filesystem::create_symlink(victim, name);
          break;
        case Name::link_to_folder:
          std::filesystem::create_symlink(folder / "elsewhere", name);
          break;
        case Name::dangling_link:
          std::filesystem::create_symlink(path("elsewhere/NEW"), name);
          break;
        case Name::foreign_file:
          // Only root can give a file away; other users test the rest.
          if (!can_give_away) {
            ++not_run;
            continue;
          }
          testing::write_file_bytes(name, "theirs");
          ASSERT_EQ(::chown(name.c_str(), other_user, other_user), 0);
          break;
      }
      const int expected[] = {c.exclusive, c.shared, c.create};
      const int got = call == 0   ? refusal_of(files.open_exclusive(name))
                      : call == 1 ? refusal_of(files.open_shared(name))
                                  : refusal_of(files.create_new(name));
      EXPECT_EQ(got, expected[call]);
      // Whatever the answer, the file a link points to is as it was, and a
      // dangling link's target was not made.
      EXPECT_EQ(testing::read_file_bytes(victim), "Zvictim");
      EXPECT_FALSE(std::filesystem::exists(path("elsewhere/NEW")));
      if (c.name == Name::foreign_file) {
        EXPECT_EQ(testing::read_file_bytes(name), "theirs");
      }
      if (c.name != Name::missing) continue;
      // A missing name is made a plain file of this user, owner-only.
      struct stat status;
      const bool made = ::lstat(name.c_str(), &status) == 0;
      EXPECT_EQ(made, call != 1);
      if (made) {
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(status.st_uid, ::geteuid());
      }
    }
  }
  if (not_run > 0) {
    GTEST_SKIP() << "not root, so a file cannot be given away: " << not_run
                 << " calls on another user's file not run";
  }
}

TEST_F(FileSystemTest, ANewFileIsHeldExclusivelyUntilItIsClosed) {
  const int handle = files.create_new(path("J")).value;
  ASSERT_GE(handle, 0);
  EXPECT_EQ(refusal_of(files.open_exclusive(path("J"))), EWOULDBLOCK);
  EXPECT_EQ(refusal_of(files.open_shared(path("J"))), EWOULDBLOCK);
  files.close(handle);
  EXPECT_EQ(refusal_of(files.open_shared(path("J"))), 0);
}

TEST_F(FileSystemTest, TruncateCutsOrExtendsWithNul) {
  testing::write_file_bytes(path("T"), "abcdef");
  const int handle = files.open_exclusive(path("T")).value;
  ASSERT_GE(handle, 0);
  EXPECT_TRUE(files.truncate(handle, 2).ok());
  EXPECT_EQ(testing::read_file_bytes(path("T")), "ab");
  EXPECT_TRUE(files.truncate(handle, 4).ok());
  EXPECT_EQ(testing::read_file_bytes(path("T")), std::string("ab\0\0", 4));
  files.close(handle);
  const int reader = files.open_shared(path("T")).value;
  ASSERT_GE(reader, 0);
  const FileStatus refused = files.truncate(reader, 0);
  EXPECT_FALSE(refused.ok()) << "a reader's handle changes nothing";
  EXPECT_EQ(refused.call(), "ftruncate");
  EXPECT_EQ(refused.path(), path("T")) << "a failure names the file of its handle";
  files.close(reader);
}

// remove takes a link away, never the file it points to; exists sees a
// dangling link as a taken name.
TEST_F(FileSystemTest, RemoveAndExistsLookAtTheNameItself) {
  testing::write_file_bytes(path("TARGET"), "kept");
  std::filesystem::create_symlink(path("TARGET"), path("LINK"));
  std::filesystem::create_symlink(path("GONE"), path("DANGLING"));
  EXPECT_TRUE(files.exists(path("DANGLING")));
  EXPECT_FALSE(files.exists(path("GONE")));
  EXPECT_FALSE(files.exists(path("NO/SUCH")));
  EXPECT_TRUE(files.remove(path("LINK")).ok());
  EXPECT_FALSE(files.exists(path("LINK")));
  EXPECT_EQ(testing::read_file_bytes(path("TARGET")), "kept");
  const FileStatus missing = files.remove(path("LINK"));
  EXPECT_EQ(missing.call(), "unlink");
  EXPECT_EQ(missing.path(), path("LINK"));
  EXPECT_EQ(missing.error(), ENOENT);
  EXPECT_TRUE(files.sync_folder(folder.string()).ok());
}

// A file the call made itself and could not lock is taken out again: a
// refused call leaves no empty file behind (an empty journal would read as
// a save cut short). A file that was there stays.
TEST_F(FileSystemTest, AFileMadeByACallThatFailsAtItsLockIsRemovedAgain) {
  const struct {
    const char* label;
    FileResult<int> (FileSystem::*open)(const std::string&);
  } calls[] = {{"create_new", &FileSystem::create_new},
               {"open_exclusive", &FileSystem::open_exclusive}};
  for (const auto& c : calls) {
    SCOPED_TRACE(c.label);
    refuse_locks = true;
    const FileResult<int> opened = (files.*c.open)(path("PARTS.JNL"));
    refuse_locks = false;
    EXPECT_EQ(opened.value, -1);
    EXPECT_EQ(opened.status.error(), EWOULDBLOCK);
    EXPECT_EQ(opened.status.call(), "flock");
    EXPECT_EQ(opened.status.path(), path("PARTS.JNL"));
    EXPECT_FALSE(std::filesystem::exists(path("PARTS.JNL")));
  }
  const int made = files.open_exclusive(path("KEPT")).value;
  ASSERT_GE(made, 0);
  files.close(made);
  refuse_locks = true;
  EXPECT_FALSE(files.open_exclusive(path("KEPT")).ok());
  refuse_locks = false;
  EXPECT_TRUE(std::filesystem::exists(path("KEPT"))) << "an existing file is never removed";
}

// The calls of files written whole and renamed into place: a temporary
// file owner-only with the rights asked for, a private folder, a seal that
// refuses a link, and a folder removed with what it holds, never what a
// link in it points to.
TEST_F(FileSystemTest, TemporaryFilesFoldersAndSealsAreOwnerOnlyAndNeverThroughALink) {
  for (const unsigned mode : {0600u, 0700u}) {
    const FileResult<MadeFile> made = files.create_temporary(folder.string(), "OUT.new-", mode);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.value.path.rfind(path("OUT.new-"), 0), 0u) << made.value.path;
    struct stat status;
    ASSERT_EQ(::stat(made.value.path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, mode);
    EXPECT_TRUE(files.close(made.value.handle).ok());
    EXPECT_TRUE(files.seal(made.value.path).ok());
    EXPECT_TRUE(files.remove(made.value.path).ok());
  }
  const FileResult<MadeFile> nowhere = files.create_temporary(path("NO/SUCH"), "X-", 0600);
  EXPECT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.status.call(), "open");

  const FileResult<std::string> private_folder =
      files.create_temporary_folder(folder.string(), "BOOK.new-");
  ASSERT_TRUE(private_folder.ok());
  struct stat status;
  ASSERT_EQ(::stat(private_folder.value.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  testing::write_file_bytes(path("TARGET"), "kept");
  std::filesystem::create_symlink(path("TARGET"), private_folder.value + "/LINK");
  testing::write_file_bytes(private_folder.value + "/BOOK", "book");
  const FileStatus refused = files.seal(private_folder.value + "/LINK");
  EXPECT_FALSE(refused.ok()) << "a seal never goes through a link";
  EXPECT_EQ(refused.path(), private_folder.value + "/LINK");
  EXPECT_TRUE(files.seal(private_folder.value + "/BOOK").ok());
  EXPECT_TRUE(files.remove_folder(private_folder.value).ok());
  EXPECT_FALSE(std::filesystem::exists(private_folder.value));
  EXPECT_EQ(testing::read_file_bytes(path("TARGET")), "kept");
}

}  // namespace
}  // namespace claimpad
