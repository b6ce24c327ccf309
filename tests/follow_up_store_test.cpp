// The seventh part, PART77.CLM, of each billing file's follow-up data: its
// record as bytes, a store without it (untouched, byte for byte), its
// making by the first save that sets follow-up data, in the journal that
// then names seven parts, its rollback, its agreement with the six, and
// the store check and repair that know it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "claimpad/store_command.h"
#include "core/failure.h"
#include "store/file_finder.h"
#include "store/follow_up.h"
#include "store/record_file.h"
#include "store/store_check.h"
#include "store/store_reader.h"
#include "support/command_run.h"
#include "support/store_fixture.h"

namespace claimpad {
namespace {

using namespace testing;  // the store fixture's names

FollowUp full_follow_up() {
  FollowUp follow_up;
  follow_up.claim_number = "INS-2027-0042";
  follow_up.status = FollowUpStatus::appealed;
  follow_up.date = "3/5/2027";
  follow_up.note = "ASKED FOR THE EOB AGAIN";
  return follow_up;
}

std::string record_of(const FollowUp& follow_up) {
  return pad(follow_up.claim_number, 20) +
         (follow_up.status == FollowUpStatus::none
              ? std::string(" ")
              : std::string(1, static_cast<char>('0' + static_cast<int>(follow_up.status)))) +
         pad(follow_up.date, 10) + pad(follow_up.note, 60);
}

const std::string blank_record(91, ' ');

TEST(FollowUpRecordTest, FieldsLieEndToEndInNinetyOneBytes) {
  const FollowUp follow_up = full_follow_up();
  const std::string record = encode_follow_up(follow_up);
  EXPECT_EQ(record, "INS-2027-0042       5" "3/5/2027  " + pad("ASKED FOR THE EOB AGAIN", 60));
  EXPECT_EQ(record.size(), 91u);
  FollowUp held = full_follow_up();
  held.claim_number = pad(held.claim_number, 20);
  held.date = pad(held.date, 10);
  held.note = pad(held.note, 60);
  EXPECT_EQ(decode_follow_up(record), held);
  EXPECT_EQ(stored_claim_number(record), pad("INS-2027-0042", 20));
  EXPECT_EQ(stored_follow_up_date(record), pad("3/5/2027", 10));
  EXPECT_EQ(stored_status(record), FollowUpStatus::appealed);
}

TEST(FollowUpRecordTest, EveryStatusKeepsItsDigitAndName) {
  const char* const names[] = {"NOT SENT", "SENT", "PENDING", "DENIED",
                               "APPEALED", "PAID", "CLOSED"};
  for (int choice = 1; choice <= 7; ++choice) {
    const FollowUpStatus status = status_of_choice(static_cast<char>('0' + choice));
    EXPECT_EQ(status_name(status), names[choice - 1]);
    FollowUp follow_up;
    clear_follow_up(follow_up);
    follow_up.status = status;
    EXPECT_TRUE(follow_up_is_set(follow_up));
    EXPECT_EQ(encode_follow_up(follow_up)[20], '0' + choice);
    EXPECT_EQ(decode_follow_up(encode_follow_up(follow_up)).status, status);
  }
  for (char other : {'0', '8', 'A', ' ', '\0'}) {
    EXPECT_EQ(status_of_choice(other), FollowUpStatus::none) << int{other};
  }
  EXPECT_EQ(status_name(FollowUpStatus::none), "");
}

// A short record (a read past the end), NUL bytes and a status byte that is
// no choice all read as no follow-up data; texts too long are cut.
TEST(FollowUpRecordTest, WhatNoSaveWritesReadsAsBlanks) {
  FollowUp blank;
  clear_follow_up(blank);
  EXPECT_FALSE(follow_up_is_set(blank));
  EXPECT_EQ(encode_follow_up(blank), blank_record);
  EXPECT_EQ(decode_follow_up(""), blank);
  EXPECT_EQ(decode_follow_up(std::string(91, '\0')), blank);
  EXPECT_EQ(decode_follow_up(std::string(20, ' ') + "9"), blank);
  FollowUp longer;
  longer.claim_number = std::string(25, 'C');
  longer.note = std::string(70, 'N');
  const std::string record = encode_follow_up(longer);
  EXPECT_EQ(record.size(), 91u);
  EXPECT_EQ(record.substr(0, 20), std::string(20, 'C'));
  EXPECT_EQ(record.substr(31), std::string(60, 'N'));
}

class FollowUpStoreTest : public StoreTest {
 protected:
  // Sets follow-up data on billing file k and saves it.
  void set_follow_up(int k, const FollowUp& follow_up) {
    open_and_count();
    BillingFile file;
    store.load_billing_file(file, k);
    file.follow_up = follow_up;
    store.rewrite_billing_file(file, k);
  }
  FollowUp loaded(int k) {
    open_and_count();
    BillingFile file;
    store.load_billing_file(file, k);
    files.close_file(0);
    return file.follow_up;
  }
  std::string seventh_bytes() const { return read_file_bytes(seventh); }
  // The journal a save writes, kept by a death at the first part write.
  std::string journal_of_save(const std::function<void()>& save) {
    const int journal_changes = 4;  // create, write, sync, folder sync
    file_system.plan_fault(journal_changes + 1, Fault::death);
    EXPECT_THROW(save(), SimulatedDeath);
    const std::string bytes = read_file_bytes(journal);
    files.close_file(0);
    file_system.close_everything();
    file_system.clear_fault();
    return bytes;
  }

  using Run = CommandRun;
  Run command(std::vector<std::string> arguments) {
    return run_command(run_store_command, std::move(arguments), file_system, drives);
  }

  std::filesystem::path seventh = folder / "PART77.CLM";
};

// Without follow-up data nothing of the seventh part is made: the six parts
// hold what they always held, and every journal names six parts.
TEST_F(FollowUpStoreTest, AStoreWithoutItIsWrittenAsBeforeByteForByte) {
  append_numbered(2);
  open_and_count();
  BillingFile file;
  store.load_billing_file(file, 1);
  EXPECT_FALSE(follow_up_is_set(file.follow_up));
  store.rewrite_billing_file(file, 1);
  open_and_count();
  store.load_billing_file(file, 2);
  store.delete_billing_file(file, 2);
  EXPECT_FALSE(std::filesystem::exists(seventh));
  const std::array<std::string, 6> sample = sample_records();
  const std::array<std::string, 6> cleared = cleared_records();
  for (int part = 1; part <= 6; ++part) {
    std::string first = sample[part - 1];
    if (part == 1) {
      // The patient as appended; the charges as a load holds them, to the cent.
      first.replace(9, 10, pad("P1", 10));
      first.replace(59, 8, encode_double(1234.56));
    }
    EXPECT_EQ(bytes(part), first + cleared[part - 1]) << part;
  }
  const std::string six_parts = journal_of_save([&] {
    open_and_count();
    BillingFile again;
    store.load_billing_file(again, 1);
    store.rewrite_billing_file(again, 1);
  });
  EXPECT_EQ(six_parts.substr(0, 12), std::string("CLMJRNL2\x06\0\0\0", 12));
  EXPECT_EQ(open_and_count(), 2) << "rolled back at the next open";
  EXPECT_FALSE(std::filesystem::exists(seventh));
}

TEST_F(FollowUpStoreTest, TheFirstSaveWithFollowUpDataMakesThePartAtFullLength) {
  append_numbered(3);
  set_follow_up(2, full_follow_up());
  EXPECT_EQ(seventh_bytes(), blank_record + record_of(full_follow_up()) + blank_record);
  EXPECT_EQ(loaded(2).claim_number, pad("INS-2027-0042", 20));
  EXPECT_EQ(loaded(2).status, FollowUpStatus::appealed);
  EXPECT_FALSE(follow_up_is_set(loaded(1)));

  // From then on every write keeps the seventh in step: an append without
  // follow-up data adds a blank record, a delete blanks its record.
  BillingFile fourth = sample_file();
  append(fourth);
  EXPECT_EQ(seventh_bytes().size(), 4u * 91);
  EXPECT_EQ(seventh_bytes().substr(3 * 91), blank_record);
  open_and_count();
  BillingFile file;
  store.load_billing_file(file, 2);
  store.delete_billing_file(file, 2);
  EXPECT_EQ(seventh_bytes(), std::string(4 * 91, ' '));
  EXPECT_EQ(open_and_count(), 4);
}

TEST_F(FollowUpStoreTest, AnAppendWithFollowUpDataMakesThePartWithTheNewRecord) {
  append_numbered(2);
  BillingFile file = sample_file();
  file.follow_up.note = "FIRST NOTE";
  append(file);
  EXPECT_EQ(seventh_bytes(), blank_record + blank_record + pad("", 31) + pad("FIRST NOTE", 60));
  EXPECT_EQ(open_and_count(), 3);
}

// The save that makes the part is in the journal, which names seven parts;
// its rollback takes the part away again, and the six are as before.
TEST_F(FollowUpStoreTest, TheSaveThatMakesItIsRolledBackWithoutIt) {
  append_numbered(2);
  const StoreBytes six = all_bytes(folder);
  const std::string seven_parts = journal_of_save([&] { set_follow_up(1, full_follow_up()); });
  EXPECT_EQ(seven_parts.substr(0, 12), std::string("CLMJRNL2\x07\0\0\0", 12));
  EXPECT_TRUE(std::filesystem::exists(seventh));
  EXPECT_EQ(open_and_count(), 2);
  EXPECT_FALSE(std::filesystem::exists(seventh)) << "the rollback removes the part it made";
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(all_bytes(folder), six);
  files.close_file(0);

  // Once the part is there, a journal names seven and its rollback keeps it.
  set_follow_up(1, full_follow_up());
  const std::string made = seventh_bytes();
  FollowUp other = full_follow_up();
  other.status = FollowUpStatus::paid;
  journal_of_save([&] { set_follow_up(2, other); });
  EXPECT_EQ(open_and_count(), 2);
  EXPECT_EQ(seventh_bytes(), made);
}

TEST_F(FollowUpStoreTest, AnEmptyPartCountsAsAbsent) {
  append_numbered(2);
  write_file_bytes(seventh, "");
  EXPECT_EQ(open_and_count(), 2);
  BillingFile file;
  store.load_billing_file(file, 2);
  EXPECT_FALSE(follow_up_is_set(file.follow_up));
  files.close_file(0);
  StoreReader reader(file_system, drives);
  reader.open("C:");
  EXPECT_EQ(reader.billing_file_count(), 2);
  reader.close();
  set_follow_up(2, full_follow_up());
  EXPECT_EQ(seventh_bytes(), blank_record + record_of(full_follow_up()));
}

// A seventh part out of line with the six refuses the store, for writing
// and for reading, and nothing is written.
TEST_F(FollowUpStoreTest, APartThatDisagreesIsRefusedUntouched) {
  append_numbered(3);
  set_follow_up(1, full_follow_up());
  const struct {
    const char* label;
    std::string bytes;
    const char* notice;
  } cases[] = {
      {"a record short", std::string(2 * 91, ' '),
       "PART77.CLM is 182 bytes (2 records) while the other parts hold 3 records"},
      {"a record more", std::string(4 * 91, ' '),
       "PART77.CLM is 364 bytes (4 records) while the other parts hold 3 records"},
      {"bytes past a record", std::string(3 * 91 + 5, ' '),
       "PART77.CLM is 278 bytes (3 records of 91 and 5 bytes more) while the other parts hold 3 "
       "records"},
  };
  const StoreBytes six = all_bytes(folder);
  for (const auto& c : cases) {
    write_file_bytes(seventh, c.bytes);
    try {
      store.open("C:");
      ADD_FAILURE() << c.label << ": opened";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, 21) << c.label;
      EXPECT_NE(error.notice.find(c.notice), std::string::npos) << c.label << ": " << error.notice;
    }
    EXPECT_TRUE(store_closed()) << c.label;
    StoreReader reader(file_system, drives);
    try {
      reader.open("C:");
      ADD_FAILURE() << c.label << ": read";
    } catch (const RunTimeError& error) {
      EXPECT_NE(error.notice.find(c.notice), std::string::npos) << c.label << ": " << error.notice;
    }
    EXPECT_EQ(seventh_bytes(), c.bytes) << c.label;
    EXPECT_EQ(all_bytes(folder), six) << c.label;
  }
}

// The reader gives each billing file its seventh record, so a find meets
// the claim number.
TEST_F(FollowUpStoreTest, TheReaderGivesTheRecordAndFindMeetsTheClaimNumber) {
  append_numbered(3);
  set_follow_up(3, full_follow_up());
  StoreReader reader(file_system, drives);
  reader.open("C:");
  std::vector<std::string> claims;
  reader.read_all([&](const StoredRecord& record) {
    claims.emplace_back(stored_claim_number(record.follow_up));
  });
  EXPECT_EQ(claims, (std::vector<std::string>{pad("", 20), pad("", 20), pad("INS-2027-0042", 20)}));
  const std::vector<FoundFile> found = find_billing_files(reader, "ins-2027");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].number, 3);
  EXPECT_EQ(found[0].field, MatchedField::claim);
}

TEST_F(FollowUpStoreTest, TheCheckTellsTheSeventhPartAndItsDisagreement) {
  append_numbered(2);
  Run run = command({"--check", "C"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out.find("PART77"), std::string::npos) << "no line for a part that is not there";

  set_follow_up(1, full_follow_up());
  files.close_file(0);
  run = command({"--check", "C"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("  PART77.CLM         182 bytes  2 records\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("State: sound"), std::string::npos) << run.out;

  write_file_bytes(seventh, std::string(91 + 10, ' '));
  run = command({"--check", "C"});
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("Parts: they disagree: " + folder.string() +
                         "/PART77.CLM is 101 bytes (1 record of 91 and 10 bytes more) while the "
                         "other parts hold 2 records"),
            std::string::npos)
      << run.out;

  write_file_bytes(seventh, "");
  run = command({"--check", "C"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("  PART77.CLM           0 bytes  0 records (no follow-up data)\n"),
            std::string::npos)
      << run.out;
}

// The repair keeps every billing file the six hold: a seventh part that is
// longer is cut to them, one that is shorter gets blank records up to them;
// both are copied to the backup first.
TEST_F(FollowUpStoreTest, TheRepairBringsTheSeventhPartToTheRecordsKept) {
  append_numbered(3);
  set_follow_up(1, full_follow_up());
  files.close_file(0);
  const std::string first = record_of(full_follow_up());

  write_file_bytes(seventh, first + blank_record + blank_record + blank_record + "xyz");
  Run run = command({"--repair", "C"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("PART77.CLM 94 bytes (1 record and 3 bytes)"), std::string::npos)
      << run.out;
  EXPECT_EQ(seventh_bytes(), first + blank_record + blank_record);
  EXPECT_EQ(open_and_count(), 3);
  files.close_file(0);

  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_directory()) std::filesystem::remove_all(entry.path());
  }
  write_file_bytes(seventh, first + "ab");
  run = command({"--repair", "C"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Follow-up data: PART77.CLM given 2 blank records"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(" PART77.CLM"), std::string::npos) << run.out;
  EXPECT_EQ(seventh_bytes(), first + blank_record + blank_record);
  EXPECT_EQ(loaded(1).status, FollowUpStatus::appealed);
  bool backed_up = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_directory()) {
      backed_up = read_file_bytes(entry.path() / "PART77.CLM") == first + "ab";
    }
  }
  EXPECT_TRUE(backed_up) << "the part is copied to the backup before the repair";
}

}  // namespace
}  // namespace claimpad
