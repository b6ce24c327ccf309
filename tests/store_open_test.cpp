// Opening the store: parts that disagree are refused before anything is
// written, a journal left by a save that did not finish is rolled back (or
// discarded when it is not whole) and the result made durable, a reader
// writes nothing, and no part or journal is opened through a link or taken
// from another user.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "store/billing_store.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/store_reader.h"
#include "support/failures.h"
#include "support/fsync_log.h"
#include "support/saved_journal.h"
#include "support/store_fixture.h"


namespace claimpad {
namespace {

using namespace testing;  // the store fixture's names

class StoreOpenTest : public StoreTest {
 protected:
  // Three billing files whose records differ, so a record out of place shows.
  void store_three() {
    for (const char* patient : {"ONE", "TWO", "THREE"}) {
      BillingFile file = sample_file();
      file.patient = patient;
      append(file);
    }
  }
  // The changes logged since the last clear: creates, writes, truncates,
  // syncs, removes (opens and closes change nothing).
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    for (const std::string& entry : file_system.log) {
      if (entry.rfind("close ", 0) != 0) out.push_back(entry);
    }
    return out;
  }
  // The failure of the program's open, or of a reader's (0 for none), and
  // its notice.
  int refusal(bool reading, std::string* notice = nullptr) {
    try {
      reading ? reader.open("C:") : store.open("C:");
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.site, ErrorSite::open_random);
      if (notice != nullptr) *notice = error.notice;
      return error.number;
    }
    return 0;
  }
  std::string prefix() const {
    return "store refused: the parts disagree: " + folder.string() + "/";
  }

  StoreReader reader{file_system, drives};
};

// The damage met in real stores and the shapes around it: whatever
// part is out of line, the open is refused with a notice naming it and its
// length, nothing is written or made, and a reader is refused the same way.
TEST_F(StoreOpenTest, PartsThatDisagreeAreRefusedWithThePartAndItsLengthNamed) {
  const struct {
    const char* label;
    std::function<void()> damage;
    const char* told;  // after the folder
  } cases[] = {
      {"PART11 47 bytes longer", [this] { set_length(1, 3 * 93 + 47); },
       "PART11.CLM is 326 bytes (3 records of 93 and 47 bytes more) while the other parts "
       "hold 3 records"},
      {"PART11 empty", [this] { set_length(1, 0); },
       "PART11.CLM is 0 bytes (0 records) while the other parts hold 3 records"},
      {"PART22 at 4096 bytes", [this] { set_records(53); set_length(2, 4096); },
       "PART22.CLM is 4096 bytes (52 records of 78 and 40 bytes more) while the other parts "
       "hold 53 records"},
      {"PART44 a record short", [this] { set_length(4, 2 * 52); },
       "PART44.CLM is 104 bytes (2 records) while the other parts hold 3 records"},
      {"PART22 and PART66 cut",
       [this] { set_length(2, 30); set_length(6, 0); },
       "PART22.CLM is 30 bytes (0 records of 78 and 30 bytes more) while PART11.CLM holds 3 "
       "records"},
      {"PART66 missing",
       [this] { std::filesystem::remove(folder / "PART66.CLM"); },
       "PART66.CLM is missing while the other parts hold 3 records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    store_three();
    c.damage();
    const auto before = all_bytes(folder);
    const auto entries_before = std::distance(std::filesystem::directory_iterator(folder),
                                              std::filesystem::directory_iterator());
    for (bool reading : {false, true}) {
      file_system.log.clear();
      std::string notice;
      EXPECT_EQ(refusal(reading, &notice), 21) << reading;
      EXPECT_EQ(notice, prefix() + c.told + "; claimpad --check C tells more") << reading;
      EXPECT_EQ(changes(), std::vector<std::string>{}) << reading;
      EXPECT_TRUE(store_closed()) << reading;
    }
    EXPECT_EQ(all_bytes(folder), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              entries_before)
        << "nothing made";
  }
}

// Parts that are missing beside parts that hold nothing are a store that
// never held anything (a new drive, or a first open cut short): the
// missing ones are made, empty.
TEST_F(StoreOpenTest, MissingPartsBesideEmptyOnesAreMadeEmpty) {
  write(2, "");
  write(5, "");
  EXPECT_EQ(open_and_count(), 0);
  for (const char* name : part_names) {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / name)) << name;
  }
}

// A save by a program of the first journal format that died with parts
// half written: record 2 of PART11 to PART33 is new, PART44 has grown,
// PART55 and PART66 are old. The journal holds what they were; the open
// gives every part its old bytes and length back by that format's rules
// (which take a part grown by a record that no rewrite adds), makes them
// durable, removes the journal and syncs the folder.
TEST_F(StoreOpenTest, AWholeJournalIsRolledBackAndTheResultSyncedBeforeTheStoreIsUsed) {
  store_three();
  const auto before = all_bytes(folder);
  SavedParts saved;
  for (int i = 0; i < 6; ++i) {
    saved[i] = {before[i].size(), static_cast<std::uint64_t>(record_lengths[i]),
                record(i + 1, 2)};
  }
  write_file_bytes(journal, first_format_journal(saved));
  for (int part = 1; part <= 3; ++part) {
    std::string torn = before[part - 1];
    torn.replace(static_cast<std::size_t>(record_lengths[part - 1]),
                 static_cast<std::size_t>(record_lengths[part - 1]),
                 std::string(static_cast<std::size_t>(record_lengths[part - 1]), 'N'));
    write(part, torn);
  }
  write(4, before[3] + std::string(52, 'N'));

  std::vector<std::string> synced;
  testing::fsync_log = &synced;
  const int count = open_and_count();
  testing::fsync_log = nullptr;

  EXPECT_EQ(count, 3);
  EXPECT_EQ(all_bytes(folder), before);
  EXPECT_FALSE(std::filesystem::exists(journal));
  const auto has = [&](const std::filesystem::path& path) {
    return std::find(synced.begin(), synced.end(), std::filesystem::canonical(path).string()) !=
           synced.end();
  };
  for (const char* name : part_names) EXPECT_TRUE(has(folder / name)) << name;
  EXPECT_TRUE(has(folder)) << "the journal's removal";
  EXPECT_EQ(std::count(synced.begin(), synced.end(), std::filesystem::canonical(folder).string()),
            1);
  // The store is open and usable at once.
  BillingFile file;
  store.load_billing_file(file, 2);
  EXPECT_EQ(file.patient, pad("TWO", 10));
}

// A journal that is not whole was cut before its sync, so no part was
// touched: it is discarded (and the removal synced), the parts stay.
TEST_F(StoreOpenTest, AJournalThatIsNotWholeIsDiscarded) {
  store_three();
  const auto before = all_bytes(folder);
  const std::string whole = encode_journal(saved_for(before, 4, sample_records()));
  for (std::size_t cut : {std::size_t{0}, std::size_t{7}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    write_file_bytes(journal, whole.substr(0, cut));
    file_system.log.clear();
    EXPECT_EQ(open_and_count(), 3);
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(changes(), (std::vector<std::string>{"remove PARTS.JNL",
                                                   "sync folder " + folder.filename().string()}));
    EXPECT_EQ(all_bytes(folder), before);
    files.close_file(0);
  }
}

// A reader never writes: a whole journal may stand for parts half written,
// so the reader is refused and the journal left for the program to roll
// back; a journal that is not whole is left alone and the parts are read.
TEST_F(StoreOpenTest, AReaderRefusesAWholeJournalAndReadsPastATornOne) {
  store_three();
  const auto before = all_bytes(folder);
  const std::string whole = encode_journal(saved_for(before, 4, sample_records()));

  write_file_bytes(journal, whole);
  file_system.log.clear();
  std::string notice;
  EXPECT_EQ(refusal(true, &notice), 21);
  EXPECT_EQ(notice, "store refused: " + journal.string() +
                        " holds a save that did not finish; claimpad rolls it back at its next "
                        "start");
  EXPECT_TRUE(store_closed());

  write_file_bytes(journal, whole.substr(0, whole.size() - 1));
  EXPECT_EQ(refusal(true), 0);
  EXPECT_EQ(reader.billing_file_count(), 3);
  BillingFile file;
  reader.read_all([&](const StoredRecord& record) {
    if (record.number == 3) decode_stored_texts(record, file);
  });
  reader.close();
  EXPECT_EQ(file.patient, pad("THREE", 10));
  EXPECT_EQ(changes(), std::vector<std::string>{});
  EXPECT_EQ(read_file_bytes(journal), whole.substr(0, whole.size() - 1));
  EXPECT_EQ(all_bytes(folder), before);
}

// A journal sealed whole that no save of this store could have written is
// neither rolled back nor removed: the store is refused as it stands (for
// the program and a reader alike), with what is wrong in the notice.
TEST_F(StoreOpenTest, AJournalThatDescribesNoOneStoreIsRefusedWithNothingWritten) {
  const auto lengths_of = [](SavedParts saved, std::uint64_t first, std::uint64_t others) {
    for (int i = 0; i < 6; ++i) {
      saved[i].length = (i == 0 ? first : others) * static_cast<std::uint64_t>(record_lengths[i]);
    }
    return saved;
  };
  const struct {
    const char* label;
    std::uint64_t first, others;  // the records the journal gives PART11 and the other parts
    const char* why;
  } cases[] = {
      {"PART11 five records, the others two", 5, 2,
       "its lengths give different counts: PART11.CLM 5 records, PART22.CLM 2 records"},
      {"2^24 records", 16777216, 16777216,
       "its lengths give 16777216 records, more than the 32767 a store holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    store_three();
    const auto before = all_bytes(folder);
    const std::string bytes =
        encode_journal(lengths_of(saved_for(before, 2, sample_records()), c.first, c.others));
    write_file_bytes(journal, bytes);
    for (bool reading : {false, true}) {
      file_system.log.clear();
      std::string notice;
      EXPECT_EQ(refusal(reading, &notice), 21) << reading;
      EXPECT_EQ(notice, "store refused: " + journal.string() + " fits no save of this store (" +
                            c.why + "), so it is not rolled back; claimpad --check C tells more")
          << reading;
      EXPECT_EQ(changes(), std::vector<std::string>{}) << reading;
      EXPECT_TRUE(store_closed()) << reading;
    }
    EXPECT_EQ(all_bytes(folder), before);
    EXPECT_EQ(read_file_bytes(journal), bytes);
  }
}

// A journal is rolled back only onto the store it was written for: each
// part no shorter than before the save and no longer than after it, and
// each 512-byte piece of its record old or new, in any mix a power loss
// can leave. Record 6 of PART11 (bytes 465 to 557) crosses a sector's end,
// so its two pieces stand apart; PART22 to PART66 are left new.
TEST_F(StoreOpenTest, AJournalIsRolledBackOnlyOntoTheStoreItWasWrittenFor) {
  const std::array<std::string, 6> after = cleared_records();  // the save deletes bill 6
  const std::string garbage(93, 'G');
  const struct {
    const char* label;
    std::uint64_t record;  // 6: the rewrite of bill 6; 7: an append
    // PART11 as the save left it, from its bytes before, and the new record.
    std::function<std::string(const std::string&, const std::string&)> part11;
    const char* misfit;  // empty: rolled back
  } cases[] = {
      {"first piece new", 6,
       [](const std::string& old, const std::string& now) {
         return old.substr(0, 465) + now.substr(0, 47) + old.substr(512);
       }, ""},
      {"second piece new", 6,
       [](const std::string& old, const std::string& now) {
         return old.substr(0, 512) + now.substr(47);
       }, ""},
      {"both pieces new", 6,
       [](const std::string& old, const std::string& now) { return old.substr(0, 465) + now; },
       ""},
      {"first piece neither", 6,
       [&](const std::string& old, const std::string&) {
         return old.substr(0, 465) + garbage.substr(0, 47) + old.substr(512);
       },
       "PART11.CLM holds neither the old nor the new bytes 465 to 511 of record 6"},
      {"second piece neither", 6,
       [&](const std::string& old, const std::string& now) {
         return old.substr(0, 465) + now.substr(0, 47) + garbage.substr(47);
       },
       "PART11.CLM holds neither the old nor the new bytes 512 to 557 of record 6"},
      {"an append not grown yet", 7,
       [](const std::string& old, const std::string&) { return old; }, ""},
      {"an append grown with NULs its data never filled", 7,
       [](const std::string& old, const std::string&) { return old + std::string(93, '\0'); },
       ""},
      {"an append's record another bill", 7,
       [&](const std::string& old, const std::string&) { return old + garbage; },
       "PART11.CLM holds neither the old nor the new bytes 558 to 650 of record 7"},
      {"a part longer than the save leaves it", 7,
       [&](const std::string& old, const std::string& now) { return old + now + garbage; },
       "PART11.CLM is 744 bytes, where the save leaves it 558 to 651 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    for (int k = 1; k <= 6; ++k) append(sample_file());
    const auto before = all_bytes(folder);
    const std::array<std::string, 6> written = c.record == 6 ? after : sample_records();
    const std::string bytes = encode_journal(saved_for(before, c.record, written));
    write_file_bytes(journal, bytes);
    for (int part = 2; part <= 6; ++part) {
      std::string now = before[part - 1];  // record 6 replaced, or record 7 added
      now.resize(static_cast<std::size_t>(5 * record_lengths[part - 1]));
      write(part, now + (c.record == 6 ? written[part - 1]
                                       : before[part - 1].substr(now.size()) + written[part - 1]));
    }
    write(1, c.part11(before[0], written[0]));
    const auto torn = all_bytes(folder);

    file_system.log.clear();
    std::string notice;
    const int failure = refusal(false, &notice);
    if (std::string(c.misfit).empty()) {
      EXPECT_EQ(failure, 0) << notice;
      EXPECT_EQ(all_bytes(folder), before);
      EXPECT_FALSE(std::filesystem::exists(journal));
    } else {
      EXPECT_EQ(failure, 21);
      EXPECT_EQ(notice, "store refused: " + journal.string() +
                            " fits no save of this store (it was not written for this store: " +
                            c.misfit + "), so it is not rolled back; claimpad --check C tells more");
      EXPECT_EQ(changes(), std::vector<std::string>{});
      EXPECT_EQ(all_bytes(folder), torn);
      EXPECT_EQ(read_file_bytes(journal), bytes);
    }
    files.close_file(0);
  }
}

// A part file or the journal that is a link, dangling or not, or that
// belongs to another user, is refused like a file that cannot be opened:
// nothing is written through it, and nothing is made where it points.
TEST_F(StoreOpenTest, LinksAndOtherUsersFilesAreRefusedAtTheOpen) {
  const bool root = ::geteuid() == 0;
  enum Kind { link_to_victim, dangling_link, other_user };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {
      {"PART11.CLM", link_to_victim}, {"PART22.CLM", link_to_victim},
      {"PART22.CLM", dangling_link},  {"PART66.CLM", dangling_link},
      {"PART22.CLM", other_user},     {"PARTS.JNL", link_to_victim},
      {"PARTS.JNL", dangling_link},   {"PARTS.JNL", other_user},
  };
  const std::filesystem::path elsewhere = make_temporary_folder("victim");
  std::string not_run;  // only root can give a file away
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << static_cast<int>(c.kind));
    if (c.kind == other_user && !root) {
      not_run += std::string(not_run.empty() ? "" : ", ") + c.name + " of another user";
      continue;
    }
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    store_three();
    const std::filesystem::path victim = elsewhere / "victim";
    write_file_bytes(victim, std::string(3 * 78, 'Z'));
    const std::filesystem::path target = folder / c.name;
    std::filesystem::remove(target);
    switch (c.kind) {
      case link_to_victim: std::filesystem::create_symlink(victim, target); break;
      case dangling_link: std::filesystem::create_symlink(elsewhere / "made", target); break;
      case other_user:
        write_file_bytes(target,
                         std::string(c.name) == "PARTS.JNL" ? "" : std::string(3 * 78, ' '));
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        break;
    }
    const auto before = all_bytes(folder);
    for (bool reading : {false, true}) {
      EXPECT_EQ(refusal(reading), 21) << reading;
      files.close_file(0);
    }
    // A store refused at the open is never written; a link to another
    // folder is no way in either.
    EXPECT_EQ(read_file_bytes(victim), std::string(3 * 78, 'Z'));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "made"));
    EXPECT_EQ(all_bytes(folder), before);
  }
  std::filesystem::remove_all(elsewhere);
  if (!not_run.empty()) GTEST_SKIP() << "not root, so a file cannot be given away: " << not_run;
}

}  // namespace
}  // namespace claimpad
