// The crash loop: the real program in a pseudo-terminal, killed (SIGKILL)
// at random moments of many saves, and every saved billing file checked
// after each restart.
//
//   crash_loop [KILLS [SEED]]
//
// Each round starts the program on drive C, checks that the count on the
// main menu and every billing file on the disk are what the saves so far
// left, then types a new billing file, an edit of a payment line or a
// delete, and kills the program a random time after the key that saves
// (spread over about one and a half times as long as a save takes, so the
// kills fall before, in and after the writes). After the next start the
// store must be exactly the one before that save or the one after it, and
// the one after it whenever the menu had already come back (a save the
// program showed as done is never lost). Every few rounds the program is
// left to finish and killed at the menu instead. At the end the program
// quits in order and `claimpad --check C` must call the store sound.
//
// It prints its figures and exits 0 only when no save was lost or torn.

#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "store/billing_file.h"
#include "store/billing_layout.h"
#include "store/billing_record.h"

namespace claimpad::e2e {
namespace {

// A payment line as it was typed; amounts in whole units, so the cents
// never round.
struct Line {
  std::string date, check;
  int insurance = 0, own = 0;
  bool operator==(const Line&) const = default;
};

// A billing file as it was typed; a deleted one is all blanks and zeros.
struct Bill {
  std::string date, patient, reason, provider, account;
  int total = 0;
  std::vector<Line> lines;  // lines 1 to 9; missing ones are empty
  bool operator==(const Bill&) const = default;
};

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// What the store holds of billing file k, in the terms it was typed in.
Bill bill_as_stored(const BillingFile& file) {
  Bill bill{trimmed(file.date),           trimmed(file.patient),
            trimmed(file.reason),         trimmed(file.provider),
            trimmed(file.account_number), static_cast<int>(file.total_charges),
            {}};
  for (int k = 1; k <= payment_line_count; ++k) {
    const PaymentLine& line = file.line(k);
    bill.lines.push_back({trimmed(line.date), trimmed(line.check_number),
                          static_cast<int>(line.insurance_payment),
                          static_cast<int>(line.own_payment)});
  }
  while (!bill.lines.empty() && bill.lines.back() == Line{}) bill.lines.pop_back();
  return bill;
}

// Every billing file the six parts of the folder hold, or nothing when the
// parts do not hold the same whole number of records.
std::optional<std::vector<Bill>> stored_bills(const std::string& folder) {
  std::array<std::string, part_count> parts;
  std::optional<std::size_t> count;
  for (int i = 0; i < part_count; ++i) {
    parts[i] = read_file(folder + "/" + part_files[i].name).value_or("");
    const auto length = static_cast<std::size_t>(part_files[i].record_length);
    if (parts[i].size() % length != 0) return std::nullopt;
    if (count && *count != parts[i].size() / length) return std::nullopt;
    count = parts[i].size() / length;
  }
  std::vector<Bill> bills;
  RecordFields fields;
  for (std::size_t k = 0; k < *count; ++k) {
    for (int i = 0; i < part_count; ++i) {
      const auto length = static_cast<std::size_t>(part_files[i].record_length);
      split_part_record(i, std::string_view(parts[i]).substr(k * length, length), fields);
    }
    BillingFile file;
    decode_billing_file(fields, file);
    bills.push_back(bill_as_stored(file));
  }
  return bills;
}

struct Figures {
  int kills = 0, kills_at_menu = 0;
  int saves = 0, appends = 0, rewrites = 0, deletes = 0;
  int found_old = 0, found_new = 0;
  int journals = 0;  // kills that left a journal for the next start
  long bills_checked = 0;
  int lost = 0, torn = 0;
};

class CrashLoop {
 public:
  CrashLoop(int kills, unsigned seed) : kills_(kills), random_(seed) {
    std::FILE* drive = std::fopen(folder_.file("DRIVE.DAT").c_str(), "wb");
    if (drive == nullptr) throw std::runtime_error("no DRIVE.DAT");
    std::fputs("C", drive);
    std::fclose(drive);
  }

  bool run() {
    start();
    check_store(bills_, bills_, false);
    // One save left to finish: how long a save takes here.
    const std::vector<Bill> first = type_save();
    const auto began = std::chrono::steady_clock::now();
    session_->send(last_key_);
    if (!session_->wait_for_text(24, 55, "NUMBER OF FILES:")) throw std::runtime_error("no menu");
    save_time_ = std::chrono::steady_clock::now() - began;
    wait_for_menu();
    bills_ = first;
    for (int round = 0; figures_.kills < kills_; ++round) {
      const bool at_menu = round % 5 == 4;
      const std::vector<Bill> after = type_save();
      session_->send(last_key_);
      bool shown_done = true;
      if (at_menu) {
        wait_for_menu();
        ++figures_.kills_at_menu;
      } else {
        const auto window =
            std::chrono::duration_cast<std::chrono::microseconds>(save_time_ * 3 / 2).count();
        std::this_thread::sleep_for(std::chrono::microseconds(random_() % (window + 1)));
      }
      session_->signal(SIGKILL);
      ++figures_.kills;
      if (session_->wait_exit() != 128 + SIGKILL) throw std::runtime_error("not killed");
      // Whatever the program drew before the kill has been played: the
      // menu back on the screen means the save was shown as done.
      if (!at_menu) shown_done = session_->text(24, 55, 16) == "NUMBER OF FILES:";
      if (read_file(drive_folder(folder_.path(), 'C') + "/PARTS.JNL")) ++figures_.journals;
      start();
      check_store(bills_, after, shown_done);
      if (!at_menu) {
        if (bills_ == after) {
          ++figures_.found_new;
        } else {
          ++figures_.found_old;
        }
      }
    }
    session_->send("Q");
    const bool quit = session_->wait_exit() == 0;
    const bool sound = store_is_sound();
    print();
    return quit && sound && figures_.lost == 0 && figures_.torn == 0;
  }

 private:
  void start() {
    SpawnOptions options;
    options.binary = claimpad_binary();
    options.environment = test_environment(folder_.path());
    options.folder = folder_.path();
    session_ = std::make_unique<PtySession>(options);
    wait_for_menu();
  }

  // The menu with its count, once the program waits for a key there.
  void wait_for_menu() {
    if (!session_->wait_for_text(24, 55, "NUMBER OF FILES:") || !session_->wait_until_waiting()) {
      throw std::runtime_error("no main menu:\n" + session_->dump());
    }
  }

  // The store as the program opened it must be the one before the save or
  // the one after it (that one when the save was shown as done), with the
  // count the menu shows; it becomes the model for the next round.
  void check_store(const std::vector<Bill>& before, const std::vector<Bill>& after,
                   bool shown_done) {
    const int shown = std::atoi(session_->text(24, 73, 6).c_str());
    const std::optional<std::vector<Bill>> stored = stored_bills(drive_folder(folder_.path(), 'C'));
    if (!stored || shown != static_cast<int>(stored->size()) ||
        (*stored != before && *stored != after)) {
      ++figures_.torn;
      std::fprintf(stderr, "crash loop: a store neither before nor after a save (menu %d)\n",
                   shown);
      if (stored) bills_ = *stored;
      return;
    }
    figures_.bills_checked += static_cast<long>(stored->size());
    if (shown_done && *stored != after) {
      ++figures_.lost;
      std::fprintf(stderr, "crash loop: a save shown as done was lost\n");
    }
    bills_ = *stored;
  }

  // Types a new billing file, an edit of a payment line or a delete, all
  // but the key that saves (left in last_key_); what the store holds once
  // that save is done.
  std::vector<Bill> type_save() {
    std::vector<Bill> after = bills_;
    std::vector<std::size_t> live;
    for (std::size_t k = 0; k < bills_.size(); ++k) {
      if (!bills_[k].patient.empty()) live.push_back(k);
    }
    const int choice = static_cast<int>(random_() % 10);
    std::string keys;
    if (live.empty() || choice < 5) {
      Bill bill = random_bill();
      keys = "N" + bill.date + "\r" + bill.patient + "\r" + bill.reason + "\r" + bill.provider +
             "\r" + std::to_string(bill.total) + "\r" + bill.account + "\r";
      for (const Line& line : bill.lines) keys += typed(line);
      last_key_ = "\r";  // an empty date ends the entry and saves
      after.push_back(bill);
      ++figures_.appends;
    } else {
      const std::size_t k = live[random_() % live.size()];
      keys = "V" + std::to_string(k + 1) + "\r";
      if (choice < 8) {
        const int line = 1 + static_cast<int>(random_() % 3);
        const Line typed_line = random_line();
        keys += "e" + std::to_string(line) + "\r" + typed(typed_line);
        last_key_ = "M";  // leaving the bar saves
        std::vector<Line>& lines = after[k].lines;
        if (static_cast<int>(lines.size()) < line) lines.resize(static_cast<std::size_t>(line));
        lines[static_cast<std::size_t>(line - 1)] = typed_line;
        ++figures_.rewrites;
      } else {
        keys += "D";
        last_key_ = "Y";
        after[k] = Bill{};
        ++figures_.deletes;
      }
    }
    ++figures_.saves;
    session_->send(keys);
    if (!session_->wait_until_waiting()) {
      throw std::runtime_error("the keys were not all read:\n" + session_->dump());
    }
    return after;
  }

  static std::string typed(const Line& line) {
    return line.date + "\r" + line.check + "\r" + std::to_string(line.insurance) + "\r" +
           std::to_string(line.own) + "\r";
  }

  std::string digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random_() % 10);
    return text;
  }

  // A digit from 1 to 9, so that the dates typed are real dates.
  std::string nonzero_digit() { return std::string(1, static_cast<char>('1' + random_() % 9)); }

  Line random_line() {
    return {"0" + nonzero_digit() + "/1" + digits(1) + "/93",
            digits(1 + static_cast<int>(random_() % 7)), static_cast<int>(random_() % 50),
            static_cast<int>(random_() % 50)};
  }

  Bill random_bill() {
    Bill bill{"01/0" + nonzero_digit() + "/93", "P" + digits(5), "REASON " + digits(4),
              "DR " + digits(6), "ACC-" + digits(8), 100 + static_cast<int>(random_() % 9000),
              {}};
    const int lines = 1 + static_cast<int>(random_() % 3);
    for (int i = 0; i < lines; ++i) bill.lines.push_back(random_line());
    return bill;
  }

  // What the program's own check says of the store at the end.
  bool store_is_sound() {
    const std::string command =
        "cd '" + folder_.path() + "' && env -i HOME='" + folder_.path() + "' '" +
        claimpad_binary() + "' --check C";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int status = ::pclose(pipe);
    if (status != 0) std::fprintf(stderr, "claimpad --check C:\n%s", out.c_str());
    return status == 0;
  }

  void print() const {
    std::printf(
        "crash loop: %d kills (%d during a save, %d at the menu after one), %d saves "
        "(%d new billing files, %d edits, %d deletes); after a kill during a save the store was "
        "the one before it %d times and the one after it %d times (%d kills left a journal to roll "
        "back or discard); %ld billing files checked; lost %d, torn %d\n",
        figures_.kills, figures_.kills - figures_.kills_at_menu, figures_.kills_at_menu,
        figures_.saves, figures_.appends, figures_.rewrites, figures_.deletes, figures_.found_old,
        figures_.found_new, figures_.journals, figures_.bills_checked, figures_.lost,
        figures_.torn);
  }

  TempFolder folder_;
  int kills_;
  std::mt19937 random_;
  std::unique_ptr<PtySession> session_;
  std::vector<Bill> bills_;  // what the store holds
  std::string last_key_;     // the key that saves what type_save typed
  std::chrono::steady_clock::duration save_time_{};
  Figures figures_;
};

}  // namespace
}  // namespace claimpad::e2e

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 40;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                 : std::random_device{}();
  std::printf("crash loop: %d kills, seed %u\n", kills, seed);
  try {
    claimpad::e2e::CrashLoop loop(kills, seed);
    return loop.run() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "crash loop: %s\n", error.what());
    return 1;
  }
}
