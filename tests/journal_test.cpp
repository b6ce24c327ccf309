// The journal's bytes: the format written down in docs/journal-format.md,
// and which bytes are a whole journal. Anything cut short, changed, or
// saving what no write of this store saves is not one.

#include "store/journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace claimpad {
namespace {

using namespace std::string_literals;

std::string le(std::uint64_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

constexpr int record_lengths[] = {93, 78, 78, 52, 72, 15};

// A rewrite of record 2 of a store of three billing files.
SavedParts rewrite_of_record_two() {
  SavedParts parts;
  for (int i = 0; i < 6; ++i) {
    const auto length = static_cast<std::uint64_t>(record_lengths[i]);
    parts[i] = {3 * length, length, std::string(record_lengths[i], static_cast<char>('a' + i))};
  }
  return parts;
}

// An append to a store of three: nothing to save but the lengths.
SavedParts append_to_three() {
  SavedParts parts;
  for (int i = 0; i < 6; ++i) {
    const auto length = 3 * static_cast<std::uint64_t>(record_lengths[i]);
    parts[i] = {length, length, ""};
  }
  return parts;
}

// Journal bytes with the checksum they need.
std::string sealed(const std::string& body) { return body + le(journal_checksum(body), 4); }

TEST(JournalTest, TheChecksumIsZlibsCrc32) {
  EXPECT_EQ(journal_checksum("123456789"), 0xCBF43926u);
  EXPECT_EQ(journal_checksum(""), 0u);
}

TEST(JournalTest, AnAppendsJournalIsByteForByteAsDocumented) {
  std::string body = "CLMJRNL1" + le(6, 4);
  for (int length : record_lengths) {
    body += le(static_cast<std::uint64_t>(length), 4) + le(3u * length, 8) + le(3u * length, 8) +
            le(0, 4);
  }
  EXPECT_EQ(encode_journal(append_to_three()), sealed(body));
  EXPECT_EQ(encode_journal(append_to_three()).size(), 160u);
}

TEST(JournalTest, WholeJournalsDecodeToWhatWasSaved) {
  for (const SavedParts& parts : {rewrite_of_record_two(), append_to_three()}) {
    const std::optional<SavedParts> back = decode_journal(encode_journal(parts));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, parts);
  }
  // A record at the end of its part is saved as far as the part reaches.
  SavedParts cut = append_to_three();
  cut[1] = {3 * 78 + 40, 3 * 78, std::string(40, 'x')};
  EXPECT_EQ(decode_journal(encode_journal(cut)), cut);
}

TEST(JournalTest, EveryCutAndEveryChangedBitIsNotWhole) {
  const std::string whole = encode_journal(rewrite_of_record_two());
  for (std::size_t length = 0; length < whole.size(); ++length) {
    ASSERT_FALSE(decode_journal(whole.substr(0, length))) << length;
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = whole;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      ASSERT_FALSE(decode_journal(changed)) << at << " bit " << bit;
    }
  }
  EXPECT_FALSE(decode_journal(whole + "x"));
}

// Sealed with a right checksum, but not what a write of this store saves.
TEST(JournalTest, ASealedJournalOfAnotherShapeIsNotWhole) {
  const auto entry = [](int i, std::uint64_t length, std::uint64_t offset, std::string bytes,
                        int record_length = 0) {
    return le(static_cast<std::uint64_t>(record_length ? record_length : record_lengths[i]), 4) +
           le(length, 8) + le(offset, 8) + le(bytes.size(), 4) + bytes;
  };
  const auto journal_with = [&](int part, const std::string& odd_entry) {
    std::string body = "CLMJRNL1" + le(6, 4);
    for (int i = 0; i < 6; ++i) {
      const std::uint64_t length = 3u * record_lengths[i];
      body += i == part ? odd_entry : entry(i, length, length, "");
    }
    return sealed(body);
  };
  ASSERT_TRUE(decode_journal(journal_with(0, entry(0, 279, 279, ""))));  // the control
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"another mark",
       sealed("CLMJRNL2" + le(6, 4) + journal_with(0, entry(0, 279, 279, "")).substr(12, 144))},
      {"five parts",
       sealed("CLMJRNL1" + le(5, 4) + journal_with(0, entry(0, 279, 279, "")).substr(12, 144))},
      {"another record length", journal_with(2, entry(2, 234, 234, "", 77))},
      {"offset inside a record", journal_with(1, entry(1, 234, 100, std::string(78, 'x')))},
      {"fewer bytes than the record", journal_with(1, entry(1, 234, 78, std::string(77, 'x')))},
      {"bytes past the old end", journal_with(1, entry(1, 234, 234, "x"))},
      {"longer than any store",
       journal_with(5, entry(5, 15ull << 24 | 15, 15, std::string(15, 'x')))},
      {"offset beyond any record", journal_with(5, entry(5, 45, 15ull << 24, ""))},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_journal(c.bytes)) << c.label;
}

TEST(JournalTest, TheJournalLiesBesideThePartFiles) {
  EXPECT_EQ(journal_path_beside("C/PART11.CLM"), "C/PARTS.JNL");
  EXPECT_EQ(journal_path_beside("/data/c/PART11.CLM"), "/data/c/PARTS.JNL");
  EXPECT_EQ(journal_path_beside("PART11.CLM"), "PARTS.JNL");
}

}  // namespace
}  // namespace claimpad
