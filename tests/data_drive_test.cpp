// The data drives as folders, and the data-drive file DRIVE.DAT.

#include "store/data_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "store/file_system.h"
#include "store/record_file.h"
#include "support/failures.h"
#include "support/faulty_file_system.h"
#include "support/temporary_folder.h"

namespace claimpad {
namespace {

using namespace std::string_literals;
using testing::failure_of;

// A fresh temporary folder is the current folder and the home (so the
// default drive folders lie in it), and none of the drive variables is set.
class DataDriveTest : public ::testing::Test {
 protected:
  // The order matters: the starting folder is recorded before the move, and the variables are
  // saved before they are cleared. HOME is in the list too, so the loop unsets it and the last
  // statement points it at the temporary folder.
  DataDriveTest() {
    previous = std::filesystem::current_path();
    folder = testing::make_temporary_folder("drive");
    std::filesystem::current_path(folder);
    for (const char* name : variables) {
      // The value is copied into a string before unsetenv, which may make the pointer from getenv
      // useless. A variable that was not set gets no entry.
      if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
      ::unsetenv(name);
    }
    ::setenv("HOME", folder.c_str(), 1);
  }
  // Clearing the whole list first also drops values a test set itself, so a variable that was
  // unset before the test ends up unset again. The process leaves the folder before deleting it,
  // and the error_code overload keeps a failed removal from throwing out of a destructor.
  ~DataDriveTest() override {
    for (const char* name : variables) ::unsetenv(name);
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Gives 0 when the path cannot be examined, so a missing file fails a comparison with 0600 or
  // 0700 instead of passing by chance. The mask drops the file type and the special bits.
  static unsigned permissions(const std::filesystem::path& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 0777;
  }
  std::string bytes(const std::string& name) const {
    return testing::read_file_bytes(folder / name);
  }
  void write(const std::string& name, const std::string& content) const {
    testing::write_file_bytes(folder / name, content);
  }

  // The destructor restores only these names, so a variable that a test sets must be listed here
  // or it leaks into the tests that follow.
  static constexpr const char* variables[] = {"CLAIMPAD_DRIVE_A", "CLAIMPAD_DRIVE_B",
                                              "CLAIMPAD_DRIVE_C", "XDG_DATA_HOME", "HOME"};
  std::filesystem::path previous, folder;
  // Name and value of each listed variable that was set before the test.
  std::vector<std::pair<std::string, std::string>> saved;
  // Passes as a plain file system until a test sets its room or one of its fail switches.
  testing::FaultyFileSystem file_system;
};

TEST_F(DataDriveTest, NamedFoldersHoldTheirDrivesFiles) {
  // The three entries stand for A, B and C in that order; B ends in a slash to show that the
  // joined path does not get a second one.
  const DataDrives drives{{"/data/a", "/data/b/", "rel/c"}};
  // The drive letter may be lower case. A name without a drive, or with a letter beyond C, comes
  // back unchanged, so DRIVE.DAT stays relative to the current folder.
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"A:PART11.CLM", "/data/a/PART11.CLM"}, {"B:PART22.CLM", "/data/b/PART22.CLM"},
      {"C:PART66.CLM", "rel/c/PART66.CLM"},   {"c:PART33.CLM", "rel/c/PART33.CLM"},
      {"DRIVE.DAT", "DRIVE.DAT"},             {"D:PART11.CLM", "D:PART11.CLM"},
  };
  for (const auto& c : cases) EXPECT_EQ(drives.resolve(posix_file_system(), c.name), c.path) << c.name;
  EXPECT_FALSE(std::filesystem::exists("rel"));  // a named folder is never made
}

TEST_F(DataDriveTest, DefaultFoldersAreMadeOwnerOnlyOnFirstUse) {
  // Built without arguments, the drives are the bare folders A, B and C relative to the current
  // folder; from_environment puts them in the data home instead.
  const DataDrives drives;
  EXPECT_FALSE(std::filesystem::exists("B"));
  EXPECT_EQ(drives.resolve(posix_file_system(), "B:PART11.CLM"), "B/PART11.CLM");
  EXPECT_TRUE(std::filesystem::is_directory("B"));
  EXPECT_EQ(permissions("B"), 0700u);
  EXPECT_FALSE(std::filesystem::exists("A"));
  EXPECT_FALSE(std::filesystem::exists("C"));
  // A marker file: if the second resolve removed and remade the folder, it would be gone.
  std::ofstream("B/KEEP") << "x";
  EXPECT_EQ(drives.resolve(posix_file_system(), "B:PART22.CLM"), "B/PART22.CLM");  // an existing folder stays
  EXPECT_TRUE(std::filesystem::exists("B/KEEP"));
}

// A reader (and the store check) names the same paths but makes nothing.
TEST_F(DataDriveTest, PathOfNamesTheSamePathsWithoutMakingAFolder) {
  // An empty optional leaves that drive on its default folder, so here only B is named.
  const DataDrives drives{{std::nullopt, (folder / "named").string(), std::nullopt}};
  EXPECT_EQ(drives.path_of("A:PART11.CLM"), "A/PART11.CLM");
  EXPECT_EQ(drives.path_of("b:PART22.CLM"), (folder / "named" / "PART22.CLM").string());
  // Drives are counted from 0, so 2 is C.
  EXPECT_EQ(drives.folder_of(2), "C");
  RecordFiles files(file_system, drives);
  // Opening for shared reading must not create what is absent: the missing folder gives failure
  // 21, and the checks below show that it is still missing.
  EXPECT_EQ(
      failure_of([&] { files.open_random(1, "A:PART11.CLM", 93, RecordFiles::Access::shared_reading); },
                 ErrorSite::open_random),
      21);
  EXPECT_FALSE(files.exists("A:PART11.CLM"));
  EXPECT_FALSE(std::filesystem::exists("A"));
  // This comes last because resolve does make the folder, which would spoil the checks above.
  EXPECT_EQ(drives.resolve(posix_file_system(), "A:PART11.CLM"), drives.path_of("A:PART11.CLM"));
  EXPECT_TRUE(std::filesystem::is_directory("A"));
}

TEST_F(DataDriveTest, TheEnvironmentNamesTheFolders) {
  ::setenv("CLAIMPAD_DRIVE_B", (folder / "elsewhere").c_str(), 1);
  ::setenv("CLAIMPAD_DRIVE_C", "", 1);  // empty names nothing: the default folder
  // The variables are set before this call, as the drives are built from what the environment
  // holds at that moment.
  const DataDrives drives = DataDrives::from_environment();
  EXPECT_EQ(drives.resolve(posix_file_system(), "A:X"), (folder / ".local/share/claimpad/A/X").string());
  EXPECT_EQ(drives.resolve(posix_file_system(), "B:X"), (folder / "elsewhere" / "X").string());
  EXPECT_EQ(drives.resolve(posix_file_system(), "C:X"), (folder / ".local/share/claimpad/C/X").string());
  EXPECT_FALSE(std::filesystem::exists("elsewhere"));
}

// Unnamed drives live in the user's data home, so the bills are found from
// any folder the program starts in; the folders on the way are made
// owner-only, and folders that are there already keep their rights.
TEST_F(DataDriveTest, DefaultFoldersLieInTheDataHome) {
  std::filesystem::create_directories(folder / "home");
  // The rights are set explicitly because the umask may have cut down those of the folder just
  // created.
  std::filesystem::permissions(folder / "home", std::filesystem::perms(0755));
  ::setenv("HOME", (folder / "home").c_str(), 1);
  struct Case {
    std::optional<std::string> xdg;
    std::filesystem::path home;
  };
  // The first three rows lead to the same place, so only the first of them finds the folders
  // missing; the later two also show that existing folders are accepted.
  const Case cases[] = {
      {std::nullopt, folder / "home/.local/share/claimpad"},
      {"relative/data", folder / "home/.local/share/claimpad"},  // ignored
      {"", folder / "home/.local/share/claimpad"},
      {(folder / "xdg").string(), folder / "xdg/claimpad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("unset"));
    if (c.xdg) {
      ::setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(data_home_from_environment(), c.home.string());
    const DataDrives drives = DataDrives::from_environment();
    EXPECT_EQ(drives.folder_of(2), (c.home / "C").string());
    EXPECT_EQ(drives.resolve(posix_file_system(), "C:PART11.CLM"), (c.home / "C/PART11.CLM").string());
    // Climbs from the drive folder and stops before a folder the test made itself. For the first
    // row it checks C, claimpad, share and .local; for the last it checks C, claimpad and xdg.
    for (auto at = c.home / "C"; at != folder / "home" && at != folder; at = at.parent_path()) {
      EXPECT_EQ(permissions(at), 0700u) << at;
    }
    EXPECT_FALSE(std::filesystem::exists(c.home / "A")) << "only the drive in use is made";
  }
  // The walk above leaves this folder out, so its rights are checked here, after all rows have
  // created folders beneath it.
  EXPECT_EQ(permissions(folder / "home"), 0755u);
}

TEST_F(DataDriveTest, AMissingNamedFolderFailsTheOpenWith21) {
  const DataDrives drives{{(folder / "gone").string(), std::nullopt, std::nullopt}};
  RecordFiles files(file_system, drives);
  // Exclusive access creates a missing file, as the open on drive B below shows, but it must not
  // create a missing named folder.
  EXPECT_EQ(failure_of([&] { files.open_random(1, "A:PART11.CLM", 93, RecordFiles::Access::exclusive_access); },
                       ErrorSite::open_random),
            21);
  EXPECT_FALSE(std::filesystem::exists("gone"));
  // The default folder of another drive works in the same run.
  files.open_random(1, "B:PART11.CLM", 93, RecordFiles::Access::exclusive_access);
  EXPECT_TRUE(std::filesystem::exists("B/PART11.CLM"));
}

TEST_F(DataDriveTest, ANamedFolderThatRefusesTheFilesFailsWith21) {
  // A plain file stands where the folder should be, so no path through it can be opened.
  write("plain", "not a folder");
  const DataDrives drives{{std::nullopt, std::nullopt, (folder / "plain").string()}};
  RecordFiles files(file_system, drives);
  EXPECT_EQ(failure_of([&] { files.open_random(1, "C:PART11.CLM", 93, RecordFiles::Access::exclusive_access); },
                       ErrorSite::open_random),
            21);
  EXPECT_EQ(bytes("plain"), "not a folder");
}

// Medical data stays private even under a umask that would take the
// owner's own rights away: what the program creates is exactly 0600 (files)
// or 0700 (default drive folders), and a file it made can be opened again.
TEST_F(DataDriveTest, CreatedFilesAndFoldersAreOwnerOnlyWhateverTheUmask) {
  // Creation rights alone are not enough under the last two masks: 0600 under 0277 would leave
  // 0400, and under 0777 nothing at all.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}, mode_t{0777}}) {
    // Both are removed so that each mask acts on a fresh creation; leftovers would keep the rights
    // from the round before.
    std::filesystem::remove_all("A");
    std::filesystem::remove("DRIVE.DAT");
    // The umask belongs to the whole process, so it covers only the creating calls and is put back
    // before the checks.
    const mode_t previous_mask = ::umask(mask);
    const DataDrives drives;
    {
      // The inner block ends the life of this object, so the part file is free when the second
      // RecordFiles asks for exclusive access.
      RecordFiles files(file_system, drives);
      files.open_random(1, "A:PART11.CLM", 93, RecordFiles::Access::exclusive_access);
    }
    write_drive_file(file_system, 'a');
    ::umask(previous_mask);

    EXPECT_EQ(permissions("A"), 0700u) << std::oct << mask;
    EXPECT_EQ(permissions("A/PART11.CLM"), 0600u) << std::oct << mask;
    EXPECT_EQ(permissions("DRIVE.DAT"), 0600u) << std::oct << mask;
    EXPECT_EQ(read_drive_file(file_system), 'a') << std::oct << mask;
    RecordFiles again(file_system, drives);
    again.open_random(1, "A:PART11.CLM", 93, RecordFiles::Access::exclusive_access);
    EXPECT_TRUE(again.is_open(1)) << std::oct << mask;
  }
}

// An existing file keeps the rights its owner gave it.
TEST_F(DataDriveTest, AnExistingFileKeepsItsRights) {
  // The rights set next, 0640, differ from the 0600 of a newly created file, so replacing the file
  // instead of writing into it would show.
  write("DRIVE.DAT", "C");
  ::chmod("DRIVE.DAT", 0640);
  EXPECT_EQ(read_drive_file(file_system), 'C');
  write_drive_file(file_system, 'B');
  EXPECT_EQ(permissions("DRIVE.DAT"), 0640u);
}

TEST_F(DataDriveTest, AMissingDriveFileIsCreatedEmptyAndReadsAsNul) {
  // Even a read creates the missing file, and an empty file yields the character 0 rather than a
  // failure.
  EXPECT_EQ(read_drive_file(file_system), 0);
  EXPECT_TRUE(std::filesystem::exists("DRIVE.DAT"));
  EXPECT_EQ(std::filesystem::file_size("DRIVE.DAT"), 0u);
  EXPECT_EQ(permissions("DRIVE.DAT"), 0600u);
}

TEST_F(DataDriveTest, OnlyByteZeroIsReadAndWritten) {
  write("DRIVE.DAT", "bXYZ");
  EXPECT_EQ(read_drive_file(file_system), 'b');
  write_drive_file(file_system, 'C');
  // The write replaces one byte in place: the length stays 4 and the tail XYZ survives.
  EXPECT_EQ(bytes("DRIVE.DAT"), "CXYZ");
  EXPECT_EQ(read_drive_file(file_system), 'C');
  write_drive_file(file_system, 0);  // a key without a character
  // The s suffix keeps all four characters; a plain literal would end at its leading NUL and
  // compare as an empty string.
  EXPECT_EQ(bytes("DRIVE.DAT"), "\0XYZ"s);
}

TEST_F(DataDriveTest, WritingIntoAnEmptyOrMissingFileMakesItOneByte) {
  write_drive_file(file_system, 'x');
  EXPECT_EQ(bytes("DRIVE.DAT"), "x");
  EXPECT_EQ(permissions("DRIVE.DAT"), 0600u);
  // Covers the other start: the file exists but has no byte to replace.
  write("DRIVE.DAT", "");
  write_drive_file(file_system, 'a');
  EXPECT_EQ(bytes("DRIVE.DAT"), "a");
}

TEST_F(DataDriveTest, ADriveFileThatIsAFolderIs21) {
  std::filesystem::create_directory("DRIVE.DAT");
  EXPECT_EQ(failure_of([&] { read_drive_file(file_system); }, ErrorSite::read_drive_file), 21);
  EXPECT_EQ(failure_of([&] { write_drive_file(file_system, 'A'); }, ErrorSite::write_drive_file),
            21);
}

// A DRIVE.DAT that is a link is refused, so a key typed at the prompt
// never lands in the file it points to, and a dangling link makes nothing;
// one that belongs to another user is refused as well.
TEST_F(DataDriveTest, ADriveFileThatIsALinkOrAnotherUsersIs21) {
  const struct {
    const char* label;
    bool needs_root;  // only root can give a file away
    std::function<void()> make;
  } cases[] = {
      {"link", false, [&] { std::filesystem::create_symlink(folder / "victim", "DRIVE.DAT"); }},
      {"dangling link", false,
       [&] { std::filesystem::create_symlink(folder / "made", "DRIVE.DAT"); }},
      {"another user's", true, [&] {
         // The lambda returns nothing, which ASSERT_EQ requires; a failed assertion leaves only
         // the lambda, not the test.
         write("DRIVE.DAT", "B");
         ASSERT_EQ(::chown("DRIVE.DAT", 65534, 65534), 0);
       }},
  };
  std::string not_run;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needs_root && ::geteuid() != 0) {
      not_run = c.label;
      continue;
    }
    // Removing a link takes away the link itself and leaves its target alone.
    std::filesystem::remove("DRIVE.DAT");
    write("victim", "Zvictim");
    c.make();
    EXPECT_EQ(failure_of([&] { read_drive_file(file_system); }, ErrorSite::read_drive_file), 21);
    EXPECT_EQ(failure_of([&] { write_drive_file(file_system, 'A'); }, ErrorSite::write_drive_file),
              21);
    EXPECT_EQ(bytes("victim"), "Zvictim");
    EXPECT_FALSE(std::filesystem::exists("made"));
  }
  // The skip waits until the loop is over, so the link cases have run for every user.
  if (!not_run.empty()) {
    GTEST_SKIP() << "not root, so a file cannot be given away: the " << not_run << " case";
  }
  // Reached only as root, when the last case has left its own DRIVE.DAT behind; B shows that the
  // refused write changed nothing.
  EXPECT_EQ(bytes("DRIVE.DAT"), "B");
}

TEST_F(DataDriveTest, ADriveFileInUseElsewhereIs21) {
  // The raw descriptor is held open across both attempts and must be closed by hand.
  const int holder = posix_file_system().open_exclusive("DRIVE.DAT").value;
  ASSERT_GE(holder, 0);
  EXPECT_EQ(failure_of([&] { read_drive_file(file_system); }, ErrorSite::read_drive_file), 21);
  EXPECT_EQ(failure_of([&] { write_drive_file(file_system, 'A'); }, ErrorSite::write_drive_file),
            21);
  posix_file_system().close(holder);
  write_drive_file(file_system, 'A');  // each access let go of the file again
  // Reading twice shows that a read releases the file as well.
  EXPECT_EQ(read_drive_file(file_system), 'A');
  EXPECT_EQ(read_drive_file(file_system), 'A');
}

TEST_F(DataDriveTest, FaultsOnTheDriveFile) {
  write("DRIVE.DAT", "A");
  file_system.room = 0;  // a full disk
  EXPECT_EQ(failure_of([&] { write_drive_file(file_system, 'B'); }, ErrorSite::write_drive_file),
            12);
  // A room of -1 lifts the limit, so the next failure comes from fail_writes alone.
  file_system.room = -1;
  file_system.fail_writes = true;
  EXPECT_EQ(failure_of([&] { write_drive_file(file_system, 'B'); }, ErrorSite::write_drive_file),
            21);
  file_system.fail_writes = false;
  file_system.fail_reads = true;
  EXPECT_EQ(failure_of([&] { read_drive_file(file_system); }, ErrorSite::read_drive_file), 21);
  file_system.fail_reads = false;
  // Reads the file directly, past the faulty file system: neither failed write changed the byte.
  EXPECT_EQ(bytes("DRIVE.DAT"), "A");
  // No failure left the file held.
  EXPECT_EQ(read_drive_file(posix_file_system()), 'A');
}

}  // namespace
}  // namespace claimpad
