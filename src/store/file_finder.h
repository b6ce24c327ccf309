// Finding billing files by what a letter or a check names: every billing
// file whose patient, provider, reason, account number, any check number or
// claim number contains a text. Texts are compared as names are
// (name_key.h): without case, without outer blanks, and with a run of
// inner blanks as one. Deleted and damaged billing files never match.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cents.h"
#include "store/name_key.h"
#include "store/store_reader.h"

namespace claimpad {

// Which field matched, the first in this order.
enum class MatchedField { patient, provider, reason, account, check, claim };
// "PATIENT", "PROVIDER", "REASON", "ACCOUNT", "CHECK", "CLAIM".
std::string_view matched_name(MatchedField field);

// One match: its number, three of its texts as stored, its open balance
// (file_figures.h) and the field that matched.
struct FoundFile {
  int number = 0;
  std::string date;
  std::string patient;
  std::string provider;
  Cents open = 0;
  MatchedField field = MatchedField::patient;
};

// The longest text a find takes.
inline constexpr std::size_t longest_find_text = 20;

// The text as it is compared; empty when it holds nothing but blanks.
NameKey find_key(std::string_view text);

// The field of a stored record that contains the key, if any does.
bool find_in_record(const StoredRecord& record, const NameKey& key, MatchedField& field);

// Every billing file of the store that the reader has open which matches
// the text, in number order, from one pass. Nothing matches an empty text.
std::vector<FoundFile> find_billing_files(StoreReader& reader, std::string_view text);

}  // namespace claimpad
