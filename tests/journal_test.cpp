// The journal's bytes: the format written down in docs/journal-format.md,
// in both its versions, and which bytes are a whole journal. Anything cut
// short or changed is not one; a journal of the current format that says
// what no save of one store writes is unusable (refused, never discarded);
// one of the first format keeps the first format's rules.

#include "store/journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/crc32.h"
#include "support/saved_journal.h"

namespace claimpad {
namespace {

using namespace std::string_literals;
using Kind = DecodedJournal::Kind;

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
    parts[i] = {3 * length, length, std::string(record_lengths[i], static_cast<char>('a' + i)),
                piece_checksums(length, std::string(record_lengths[i], 'N'))};
  }
  return parts;
}

// An append to a store of three: nothing to save but the lengths and the
// new record's CRCs.
SavedParts append_to_three() {
  SavedParts parts;
  for (int i = 0; i < 6; ++i) {
    const auto length = 3 * static_cast<std::uint64_t>(record_lengths[i]);
    parts[i] = {length, length, "", piece_checksums(length, std::string(record_lengths[i], 'N'))};
  }
  return parts;
}

// Journal bytes with the checksum they need.
std::string sealed(const std::string& body) { return body + le(journal_checksum(body), 4); }

TEST(JournalTest, TheChecksumIsZlibsCrc32) {
  EXPECT_EQ(journal_checksum("123456789"), 0xCBF43926u);
  EXPECT_EQ(journal_checksum(""), 0u);
}

// The 512-byte pieces of a record: one when it lies in one sector, two
// when it crosses a sector's end.
TEST(JournalTest, ARecordIsCutIntoItsPiecesAtEverySectorEnd) {
  const struct {
    std::uint64_t offset;
    int length;
    std::vector<RecordPiece> pieces;
  } cases[] = {
      {0, 93, {{0, 93}}},
      {5 * 93, 93, {{465, 512}, {512, 558}}},  // record 6 of PART11
      {419, 93, {{419, 512}}},                 // ends exactly at the sector's end
      {512, 15, {{512, 527}}},                 // begins exactly at one
      {1000, 600, {{1000, 1024}, {1024, 1536}, {1536, 1600}}},
  };
  for (const auto& c : cases) {
    const std::vector<RecordPiece> got = record_pieces(c.offset, c.length);
    ASSERT_EQ(got.size(), c.pieces.size()) << c.offset;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].begin, c.pieces[i].begin) << c.offset << " piece " << i;
      EXPECT_EQ(got[i].end, c.pieces[i].end) << c.offset << " piece " << i;
    }
  }
  const std::string record = std::string(47, 'a') + std::string(46, 'b');
  EXPECT_EQ(piece_checksums(465, record),
            (std::vector<std::uint32_t>{crc32_of(std::string(47, 'a')),
                                        crc32_of(std::string(46, 'b'))}));
}

TEST(JournalTest, AnAppendsJournalIsByteForByteAsDocumented) {
  std::string body = "CLMJRNL2" + le(6, 4);
  for (int length : record_lengths) {
    body += le(static_cast<std::uint64_t>(length), 4) + le(3u * length, 8) + le(3u * length, 8) +
            le(0, 4) + le(1, 4) + le(crc32_of(std::string(length, 'N')), 4);
  }
  EXPECT_EQ(encode_journal(append_to_three()), sealed(body));
  EXPECT_EQ(encode_journal(append_to_three()).size(), 208u);
  // The largest names the seventh part too (91-byte records).
  EXPECT_EQ(largest_journal(), 12u + 7 * (24 + 4 + 8) + 388 + 91 + 4);
}

TEST(JournalTest, WholeJournalsDecodeToWhatWasSaved) {
  for (const SavedParts& parts : {rewrite_of_record_two(), append_to_three()}) {
    const DecodedJournal back = decode_journal(encode_journal(parts));
    ASSERT_EQ(back.kind, Kind::whole) << back.why;
    EXPECT_EQ(back.format, JournalFormat::pieces);
    EXPECT_EQ(back.parts, parts);
  }
}

TEST(JournalTest, EveryCutAndEveryChangedBitIsNotWhole) {
  for (const std::string& whole : {encode_journal(rewrite_of_record_two()),
                                   testing::first_format_journal(rewrite_of_record_two())}) {
    for (std::size_t length = 0; length < whole.size(); ++length) {
      ASSERT_EQ(decode_journal(whole.substr(0, length)).kind, Kind::not_whole) << length;
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string changed = whole;
        changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
        ASSERT_EQ(decode_journal(changed).kind, Kind::not_whole) << at << " bit " << bit;
      }
    }
    EXPECT_EQ(decode_journal(whole + "x").kind, Kind::not_whole);
  }
}

// The first format, as programs before the pieces wrote it: read by its
// own rules, so a sealed one of another shape is not whole (discarded).
TEST(JournalTest, AJournalOfTheFirstFormatKeepsItsOwnRules) {
  SavedParts saved = rewrite_of_record_two();
  for (SavedPart& part : saved) part.new_pieces.clear();
  const DecodedJournal back = decode_journal(testing::first_format_journal(saved));
  ASSERT_EQ(back.kind, Kind::whole);
  EXPECT_EQ(back.format, JournalFormat::first);
  EXPECT_EQ(back.parts, saved);
  EXPECT_EQ(testing::first_format_journal(saved).size(), 548u);
  // A record at the end of its part is saved as far as the part reaches.
  SavedParts cut = saved;
  cut[1] = {3 * 78 + 40, 3 * 78, std::string(40, 'x')};
  EXPECT_EQ(decode_journal(testing::first_format_journal(cut)).parts, cut);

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
  ASSERT_EQ(decode_journal(journal_with(0, entry(0, 279, 279, ""))).kind, Kind::whole);
  // Five records in one part and three in the others is the first format's
  // own business: it is rolled back as it always was.
  EXPECT_EQ(decode_journal(journal_with(0, entry(0, 5 * 93, 279, std::string(93, 'x')))).kind,
            Kind::whole);
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"another mark",
       sealed("CLMJRNL3" + le(6, 4) + journal_with(0, entry(0, 279, 279, "")).substr(12, 144))},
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
  for (const auto& c : cases) EXPECT_EQ(decode_journal(c.bytes).kind, Kind::not_whole) << c.label;
}

// Sealed journals of the current format that no save of one store writes:
// unusable, each with what is wrong with it, whatever the rest holds.
TEST(JournalTest, ASealedJournalThatDescribesNoOneStoreIsUnusable) {
  const auto shaped = [](std::function<void(SavedParts&)> change) {
    SavedParts parts = rewrite_of_record_two();
    change(parts);
    return encode_journal(parts);
  };
  const auto at_record = [](SavedParts& parts, int i, std::uint64_t records, std::uint64_t k) {
    const auto length = static_cast<std::uint64_t>(record_lengths[i]);
    parts[i].length = records * length;
    parts[i].offset = (k - 1) * length;
    parts[i].bytes = k <= records ? std::string(record_lengths[i], 'o') : "";
    parts[i].new_pieces = piece_checksums(parts[i].offset, std::string(record_lengths[i], 'N'));
  };
  const auto every_part = [&](std::uint64_t records, std::uint64_t k) {
    return [=](SavedParts& parts) {
      for (int i = 0; i < 6; ++i) at_record(parts, i, records, k);
    };
  };
  // The controls: a rewrite in a full store, an append to one a record
  // short of full, an append to an empty one.
  for (const auto& control :
       {shaped(every_part(32767, 32767)), shaped(every_part(32766, 32767)),
        shaped(every_part(0, 1))}) {
    const DecodedJournal decoded = decode_journal(control);
    EXPECT_EQ(decoded.kind, Kind::whole) << decoded.why;
  }
  const struct {
    const char* label;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"PART11 five records, the others two",
       shaped([&](SavedParts& p) {
         every_part(2, 2)(p);
         at_record(p, 0, 5, 2);
       }),
       "its lengths give different counts: PART11.CLM 5 records, PART22.CLM 2 records"},
      {"2^24 records", shaped(every_part(16777216, 1)),
       "its lengths give 16777216 records, more than the 32767 a store holds"},
      {"one past the limit", shaped(every_part(32768, 1)),
       "its lengths give 32768 records, more than the 32767 a store holds"},
      {"a length that is no whole number of records",
       shaped([&](SavedParts& p) {
         p[3].length = 3 * 52 + 1;
         p[3].bytes = std::string(52, 'o');
       }),
       "it gives PART44.CLM a length of 157 bytes, no whole number of records"},
      {"two record numbers", shaped([&](SavedParts& p) { at_record(p, 4, 3, 3); }),
       "it saves record 2 of PART11.CLM but record 3 of PART55.CLM"},
      {"a record past the one an append adds", shaped(every_part(3, 5)),
       "it saves record 5 of a store of 3 records"},
      {"an append to a full store", shaped(every_part(32767, 32768)),
       "it saves record 32768 of a store of 32767 records"},
      {"eight parts",
       sealed("CLMJRNL2" + le(8, 4) + encode_journal(rewrite_of_record_two()).substr(12)),
       "it names 8 parts, not the store's 6 or 7"},
      {"seven parts with an entry for six only",
       sealed("CLMJRNL2" + le(7, 4) + encode_journal(rewrite_of_record_two()).substr(12)),
       "its entry for PART77.CLM is not one a save writes"},
      {"another record length",
       sealed(encode_journal(rewrite_of_record_two()).substr(0, 12) + le(94, 4) +
              encode_journal(rewrite_of_record_two()).substr(16, 300)),
       "its entry for PART11.CLM is not one a save writes"},
      {"a missing new piece", shaped([](SavedParts& p) { p[2].new_pieces.pop_back(); }),
       "its entry for PART33.CLM is not one a save writes"},
  };
  for (const auto& c : cases) {
    const DecodedJournal decoded = decode_journal(c.bytes);
    EXPECT_EQ(decoded.kind, Kind::unusable) << c.label;
    EXPECT_EQ(decoded.why, c.why) << c.label;
  }
}

TEST(JournalTest, TheJournalLiesBesideThePartFiles) {
  EXPECT_EQ(journal_path_beside("C/PART11.CLM"), "C/PARTS.JNL");
  EXPECT_EQ(journal_path_beside("/data/c/PART11.CLM"), "/data/c/PARTS.JNL");
  EXPECT_EQ(journal_path_beside("PART11.CLM"), "PARTS.JNL");
}

}  // namespace
}  // namespace claimpad
