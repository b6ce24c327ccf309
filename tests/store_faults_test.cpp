// Every write of the store is whole or not there at all. An append, a
// rewrite and a delete each meet a fault at every call that changes the
// disk, in turn: a failure, a short write, or the death of the program
// there (the seam throws SimulatedDeath, which nothing in the store
// catches, so nothing after that call runs). A failure is rolled back at
// once, before it is reported; after a death the next open rolls back or
// discards the journal. Either way the count and all six parts are then
// byte for byte the store before the write or the store after it, and so
// is the seventh part of the follow-up data: for a store that has it, and
// for the save that makes it (an empty or missing one is no seventh part).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/failure.h"
#include "store/billing_store.h"
#include "support/faulty_file_system.h"
#include "support/store_fixture.h"

namespace claimpad {
namespace {

using namespace testing;  // the store fixture's names

enum class Operation {
  append,
  rewrite,
  delete_file,
  // The save that sets the first follow-up data and makes the seventh part.
  make_follow_up,
  // Writes of a store that has the seventh part.
  append_seven,
  rewrite_seven,
  delete_seven,
};

std::string name_of(Operation operation) {
  switch (operation) {
    case Operation::append: return "Append";
    case Operation::rewrite: return "Rewrite";
    case Operation::delete_file: return "Delete";
    case Operation::make_follow_up: return "MakeFollowUp";
    case Operation::append_seven: return "AppendSeven";
    case Operation::rewrite_seven: return "RewriteSeven";
    case Operation::delete_seven: return "DeleteSeven";
  }
  return "";
}

bool with_seventh_part(Operation operation) {
  return operation == Operation::append_seven || operation == Operation::rewrite_seven ||
         operation == Operation::delete_seven;
}

// The six parts and the seventh, empty when it is missing or empty.
using SevenParts = std::array<std::string, 7>;

class StoreFaultsTest : public StoreTest, public ::testing::WithParamInterface<Operation> {
 protected:
  void SetUp() override {
    for (const char* patient : {"ONE", "TWO"}) {
      BillingFile file = sample_file();
      file.patient = patient;
      if (with_seventh_part(GetParam()) && file.patient == "TWO") {
        file.follow_up.claim_number = "CLM-2";
        file.follow_up.status = FollowUpStatus::pending;
      }
      append(file);
    }
    ASSERT_EQ(std::filesystem::exists(seventh), with_seventh_part(GetParam()));
    before = all_bytes();
    file_system.log.clear();
    operate();
    after = all_bytes();
    ASSERT_NE(after, before);
    ASSERT_EQ(after[6].empty(), GetParam() <= Operation::delete_file);
    // The calls of a whole write that change the disk, and the one that
    // makes it count: the journal's removal.
    for (const std::string& entry : file_system.log) {
      if (entry.rfind("close ", 0) != 0) write_changes.push_back(entry);
    }
    commit = static_cast<int>(std::find(write_changes.begin(), write_changes.end(),
                                        "remove PARTS.JNL") -
                              write_changes.begin()) +
             1;
    ASSERT_LE(commit, static_cast<int>(write_changes.size()));
    count_after = open_and_count();
    files.close_file(0);
  }

  SevenParts all_bytes() const {
    SevenParts bytes;
    const StoreBytes six = testing::all_bytes(folder);
    std::copy(six.begin(), six.end(), bytes.begin());
    bytes[6] = read_file_bytes(seventh);
    return bytes;
  }

  void put_back(const SevenParts& bytes) const {
    for (int part = 1; part <= 6; ++part) write(part, bytes[part - 1]);
    if (bytes[6].empty()) {
      std::filesystem::remove(seventh);
    } else {
      write_file_bytes(seventh, bytes[6]);
    }
  }

  // Puts the store back as it was before the write.
  void restore() {
    files.close_file(0);
    file_system.clear_fault();
    put_back(before);
    std::filesystem::remove(journal);
  }

  // The write under test, on the open store.
  void operate() {
    const int count = open_and_count();
    BillingFile file;
    switch (GetParam()) {
      case Operation::append:
        file = sample_file();
        file.patient = "THREE";
        store.append_billing_file(file, count);
        break;
      case Operation::rewrite:
        store.load_billing_file(file, 1);
        file.patient = "CHANGED";
        file.line(4) = {"04/04/93", "4444", 44, 4};
        file.account_number = "NEW-ACCOUNT";
        store.rewrite_billing_file(file, 1);
        break;
      case Operation::delete_file:
      case Operation::delete_seven:
        store.load_billing_file(file, 2);
        store.delete_billing_file(file, 2);
        break;
      case Operation::make_follow_up:
      case Operation::rewrite_seven:
        store.load_billing_file(file, 1);
        file.follow_up.claim_number = "CLAIM-1";
        file.follow_up.status = FollowUpStatus::denied;
        file.follow_up.date = "3/5/2027";
        file.follow_up.note = "CALL THE INSURER ABOUT THE DENIAL";
        store.rewrite_billing_file(file, 1);
        break;
      case Operation::append_seven:
        file = sample_file();
        file.patient = "THREE";
        file.follow_up.note = "NEW";
        store.append_billing_file(file, count);
        break;
    }
  }

  // The failure the write ended with (0 for none, -1 for a death).
  int operate_with_fault(int at, Fault fault, bool for_good = false,
                         std::string* notice = nullptr) {
    // The open before the write changes nothing, so the count starts at the
    // write's own first change.
    file_system.plan_fault(at, fault, for_good);
    try {
      operate();
    } catch (const RunTimeError& error) {
      if (notice != nullptr) *notice = error.notice;
      return error.number;
    } catch (const SimulatedDeath&) {
      return -1;
    }
    return 0;
  }

  // The next start, on a disk without faults: the open and its count.
  int restart() {
    // The system closes what a dead program held: the parts, and the
    // journal when it died while writing it.
    files.close_file(0);
    file_system.close_everything();
    file_system.clear_fault();
    return open_and_count();
  }

  void expect_store(const SevenParts& expected, int count, const std::string& where) {
    EXPECT_EQ(all_bytes(), expected) << where;
    EXPECT_EQ(count, expected == after ? count_after : 2) << where;
    EXPECT_FALSE(std::filesystem::exists(journal)) << where;
  }

  std::filesystem::path seventh = folder / "PART77.CLM";
  SevenParts before, after;
  std::vector<std::string> write_changes;
  int commit = 0;  // the change that makes the write count, from 1
  int count_after = 0;
};

TEST_P(StoreFaultsTest, AFailureOrAShortWriteAnywhereIsRolledBackBeforeItIsReported) {
  for (Fault fault : {Fault::error, Fault::short_write}) {
    for (int at = 1; at <= static_cast<int>(write_changes.size()); ++at) {
      const std::string& call = write_changes[at - 1];
      const bool is_write = call.rfind("write ", 0) == 0;
      if (fault == Fault::short_write && !is_write) continue;
      const std::string where = (fault == Fault::error ? "failed " : "short ") + call;
      restore();
      const int failure = operate_with_fault(at, fault);
      EXPECT_EQ(failure, fault == Fault::short_write ? 12 : 21) << where;
      // Already undone when the failure reaches the caller.
      EXPECT_EQ(all_bytes(), before) << where;
      EXPECT_FALSE(std::filesystem::exists(journal)) << where;
      EXPECT_TRUE(store_closed()) << where;
      expect_store(before, restart(), where);
    }
  }
}

TEST_P(StoreFaultsTest, ADeathAtAnyCallLeavesTheOldStoreOrTheNewOneAfterTheRestart) {
  int old_stores = 0, new_stores = 0;
  for (int at = 1; at <= static_cast<int>(write_changes.size()); ++at) {
    const std::string where = "death at " + write_changes[at - 1];
    restore();
    ASSERT_EQ(operate_with_fault(at, Fault::death), -1) << where;
    const SevenParts& expected = at > commit ? after : before;
    (at > commit ? new_stores : old_stores) += 1;
    expect_store(expected, restart(), where);
  }
  EXPECT_EQ(new_stores, static_cast<int>(write_changes.size()) - commit);
  EXPECT_EQ(old_stores, commit);
}

// The rollback itself may be cut short by a second death: the journal stays
// until every part has its old bytes back, so the start after that rolls
// back again, to the same store.
TEST_P(StoreFaultsTest, ADeathDuringTheRollbackAtTheOpenIsRolledBackAtTheNextOpen) {
  // Deaths at the part writes, where the rollback has the most to do.
  for (int at = 5; at < commit; ++at) {
    restore();
    ASSERT_EQ(operate_with_fault(at, Fault::death), -1);
    for (int again = 1;; ++again) {
      const std::string where = "death at " + write_changes[at - 1] + ", then at change " +
                                std::to_string(again) + " of the rollback";
      const SevenParts torn = all_bytes();
      const std::string journal_bytes = read_file_bytes(journal);
      files.close_file(0);
      file_system.close_everything();
      file_system.plan_fault(again, Fault::death);
      bool died = false;
      try {
        store.open("C:");
      } catch (const SimulatedDeath&) {
        died = true;
      }
      if (!died) {
        expect_store(before, store.count_billing_files(), where);
        break;
      }
      expect_store(before, restart(), where);
      // The same torn store for the next round.
      files.close_file(0);
      put_back(torn);
      write_file_bytes(journal, journal_bytes);
    }
  }
}

// A disk that dies for good in the midst of a save: the undo cannot be
// done at once either, and the notice says what became of the save; the
// next start, on a disk that works again, finishes it.
TEST_P(StoreFaultsTest, ADiskThatDiesForGoodIsUndoneAtTheNextStart) {
  for (int at = 1; at <= static_cast<int>(write_changes.size()); ++at) {
    const std::string where = "disk dead from " + write_changes[at - 1];
    restore();
    std::string notice;
    EXPECT_NE(operate_with_fault(at, Fault::error, true, &notice), 0) << where;
    if (at <= 4) {
      EXPECT_EQ(notice, "") << where << ": no part was touched";
    } else if (at <= commit) {
      EXPECT_NE(notice.find("claimpad undoes it at its next start"), std::string::npos)
          << where << ": " << notice;
    } else {
      EXPECT_NE(notice.find("it stands as written"), std::string::npos) << where << ": " << notice;
    }
    expect_store(at > commit ? after : before, restart(), where);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, StoreFaultsTest,
                         ::testing::Values(Operation::append, Operation::rewrite,
                                           Operation::delete_file, Operation::make_follow_up,
                                           Operation::append_seven, Operation::rewrite_seven,
                                           Operation::delete_seven),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                           return name_of(info.param);
                         });

}  // namespace
}  // namespace claimpad
