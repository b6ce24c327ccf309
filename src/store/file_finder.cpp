/*
 * Searches the store in one pass for records with a field that contains a given text.
 * find_billing_files folds the text into a key once, and find_in_record tries that key on each
 * record's fields. Only a match goes on to classify_record, which supplies the open balance and
 * weeds out deleted and damaged files.
 */
#include "store/file_finder.h"

#include <array>

#include "store/file_figures.h"
#include "store/follow_up.h"

namespace claimpad {

namespace {

constexpr FieldPlace patient_place = place_of(FieldKind::patient);
constexpr FieldPlace provider_place = place_of(FieldKind::provider);
constexpr FieldPlace reason_place = place_of(FieldKind::reason);
constexpr FieldPlace account_place = place_of(FieldKind::account_number);
constexpr FieldPlace date_place = place_of(FieldKind::date);

constexpr std::array<FieldPlace, payment_line_count> check_places = [] {
  std::array<FieldPlace, payment_line_count> places{};
  for (int k = 1; k <= payment_line_count; ++k) {
    places[static_cast<std::size_t>(k - 1)] = place_of(FieldKind::line_check_number, k);
  }
  return places;
}();

// Folds the stored text just as the key was folded, so both sides compare in one form. An empty
// key would be found in every text.
bool contains(std::string_view stored, const NameKey& key) {
  return name_key(stored).text().find(key.text()) != std::string_view::npos;
}

}  // namespace

std::string_view matched_name(MatchedField field) {
  switch (field) {
    case MatchedField::patient: return "PATIENT";
    case MatchedField::provider: return "PROVIDER";
    case MatchedField::reason: return "REASON";
    case MatchedField::account: return "ACCOUNT";
    case MatchedField::check: return "CHECK";
    case MatchedField::claim: return "CLAIM";
  }
  return "";
}

// The cut comes before the folding, so leading blanks use up the length: three blanks before a
// 20-letter name leave 17 letters to search for.
NameKey find_key(std::string_view text) { return name_key(text.substr(0, longest_find_text)); }

// The order of the tests decides which field is reported when several match. On false, `field` is
// left untouched.
bool find_in_record(const StoredRecord& record, const NameKey& key, MatchedField& field) {
  const auto found = [&](MatchedField which) {
    field = which;
    return true;
  };
  if (contains(stored_field(record, patient_place), key)) return found(MatchedField::patient);
  if (contains(stored_field(record, provider_place), key)) return found(MatchedField::provider);
  if (contains(stored_field(record, reason_place), key)) return found(MatchedField::reason);
  if (contains(stored_field(record, account_place), key)) return found(MatchedField::account);
  for (const FieldPlace& place : check_places) {
    if (contains(stored_field(record, place), key)) return found(MatchedField::check);
  }
  if (contains(stored_claim_number(record.follow_up), key)) return found(MatchedField::claim);
  return false;
}

std::vector<FoundFile> find_billing_files(StoreReader& reader, std::string_view text) {
  std::vector<FoundFile> matches;
  const NameKey key = find_key(text);
  if (key.length == 0) return matches;
  FileFigures figures;
  reader.read_all([&](const StoredRecord& record) {
    // Holds no value until find_in_record returns true, and is read only after that.
    MatchedField field;
    // The texts first: most files do not match, and those need no amount.
    if (!find_in_record(record, key, field)) return;
    if (classify_record(record, figures) != RecordKind::counted) return;
    matches.push_back({record.number, std::string(stored_field(record, date_place)),
                       std::string(stored_field(record, patient_place)),
                       std::string(stored_field(record, provider_place)), figures.open, field});
  });
  return matches;
}

}  // namespace claimpad
