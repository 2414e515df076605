#include "fuzzy/table_memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzzy/rule_tables.hpp"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TABLES_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABLES_UNDER_ASAN 1
#endif
#endif

#if defined(TABLES_UNDER_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Every byte of each table is its own: filling one leaves the others as they were.
TEST(TableMemory, GivesEachTableRoomForEveryRecord) {
  constexpr std::size_t count = 451451;
  fuzzy::Table<double> first = fuzzy::allocate_table<double>(count);
  fuzzy::Table<double> second = fuzzy::allocate_table<double>(count);
  std::iota(first.get(), first.get() + count, 0.0);
  std::iota(second.get(), second.get() + count, 1.0e6);
  EXPECT_EQ(first[0], 0.0);
  EXPECT_EQ(first[count - 1], static_cast<double>(count - 1));
  EXPECT_EQ(second[0], 1.0e6);
  EXPECT_EQ(second[count - 1], 1.0e6 + static_cast<double>(count - 1));
}

// Reads one record past the end of a table of `count` records.
template <typename T> void read_one_past_the_end(std::size_t count) {
  const fuzzy::Table<T> table = fuzzy::allocate_table<T>(count);
  const volatile char *end = reinterpret_cast<const volatile char *>(table.get() + count);
  for (std::size_t byte = 0; byte < sizeof(T); ++byte) {
    std::fprintf(stderr, "%d", end[byte]);
  }
}

#if defined(TABLES_UNDER_ASAN)
// Page rounding leaves slack after each table, where a pass that runs one
// record too far would otherwise go unseen.
TEST(TableMemoryDeathTest, AnOverrunByOneRecordIsReported) {
  EXPECT_DEATH(read_one_past_the_end<fuzzy::GridPoint>(fuzzy::GRID_POINTS),
               "AddressSanitizer: use-after-poison");
  EXPECT_DEATH(read_one_past_the_end<double>(fuzzy::GRID_POINTS),
               "AddressSanitizer: use-after-poison");
  EXPECT_DEATH(read_one_past_the_end<double>(4096 / sizeof(double)), "AddressSanitizer: SEGV");
}
#endif

#if defined(__linux__)

std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

#if defined(TABLES_UNDER_ASAN)
// The slack is poisoned only while the table lives: pages given back may be
// mapped again, for a larger table whose records lie where the slack was.
TEST(TableMemory, SlackIsUnpoisonedWhenThePagesGoBack) {
  constexpr std::size_t count = 451451;
  const std::size_t bytes = count * sizeof(double);
  const std::size_t rounded = (bytes + page_size() - 1) / page_size() * page_size();
  char *start = nullptr;
  {
    const fuzzy::Table<double> table = fuzzy::allocate_table<double>(count);
    start = reinterpret_cast<char *>(table.get());
    ASSERT_NE(__asan_region_is_poisoned(start + bytes, rounded - bytes), nullptr);
  }
  EXPECT_EQ(__asan_region_is_poisoned(start + bytes, rounded - bytes), nullptr);
}
#endif

// qemu-user maps the program's memory itself: the kernel's reports describe the
// emulator's mappings, and a fault in the program is the emulator's to handle.
bool under_an_emulator() { return std::getenv("FUZZY_BRAKE_EMULATED") != nullptr; }

// The kernel's own figures: a field of /proc/self/status, in kB.
long status_kib(const std::string &field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  ADD_FAILURE() << field << " is not in /proc/self/status";
  return 0;
}

// The entry of /proc/self/smaps for the mapping that holds `address`: its
// header line and fields, or nothing when no mapping holds it.
std::optional<std::string> smaps_entry(const void *address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string entry;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::istringstream header(line);
    const bool is_header = static_cast<bool>(header >> std::hex >> from >> dash >> to) &&
                           dash == '-' && line.find(' ') > line.find('-');
    if (is_header) {
      if (inside) {
        return entry;
      }
      inside = from <= at && at < to;
      entry = line + "\n";
    } else if (inside) {
      entry += line + "\n";
    }
  }
  if (inside) {
    return entry;
  }
  return std::nullopt;
}

long smaps_kib(const std::string &entry, const std::string &field) {
  const std::size_t at = entry.find("\n" + field + ":");
  return at == std::string::npos ? -1 : std::stol(entry.substr(at + field.size() + 2));
}

std::string kernel_setting(const std::string &path) {
  std::ifstream file(path);
  std::string text;
  std::getline(file, text);
  return text;
}

// Whether the kernel hands out transparent huge pages to a mapping that asks.
bool transparent_huge_pages_offered() {
  const std::string mode = kernel_setting("/sys/kernel/mm/transparent_hugepage/enabled");
  return mode.find("[always]") != std::string::npos || mode.find("[madvise]") != std::string::npos;
}

// The boundary is what lets the kernel back the table with huge pages at all;
// it is the kernel's PMD size, read from the kernel.
TEST(TableMemory, StartsOnTheKernelsHugePageBoundary) {
  const std::string pmd = kernel_setting("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
  if (pmd.empty()) {
    GTEST_SKIP() << "this kernel has no transparent huge pages";
  }
  const std::uintptr_t boundary = std::stoul(pmd);
  // Small tables too, held at once: the kernel may align a large mapping by
  // itself, but no small one, and a boundary right by chance for sixteen of
  // them is one chance in 65536.
  std::vector<fuzzy::Table<double>> tables;
  for (const std::size_t count : {std::size_t{451451}, std::size_t{3} << 20U}) {
    tables.push_back(fuzzy::allocate_table<double>(count));
  }
  for (int i = 0; i < 16; ++i) {
    tables.push_back(fuzzy::allocate_table<double>(1));
  }
  for (const fuzzy::Table<double> &table : tables) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.get()) % boundary, 0U);
  }
}

// As the kernel reports it: the mapping is marked for huge pages (hg), and
// once written, huge pages back it.
TEST(TableMemory, AsksForHugePagesAndGetsThem) {
  if (under_an_emulator()) {
    GTEST_SKIP() << "qemu-user does not pass madvise on to the kernel";
  }
  if (!transparent_huge_pages_offered()) {
    GTEST_SKIP() << "transparent huge pages are off on this kernel";
  }
  const fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
  const std::optional<std::string> entry = smaps_entry(tables.rule1_points.get());
  ASSERT_TRUE(entry);
  const std::size_t flags = entry->find("\nVmFlags:");
  ASSERT_NE(flags, std::string::npos) << *entry;
  EXPECT_NE(entry->find(" hg", flags), std::string::npos) << *entry;
  EXPECT_GE(smaps_kib(*entry, "AnonHugePages"), 2048) << *entry;
}

// Given back whole, guard page and all: nothing of the table stays mapped, and
// building and freeing the tables again and again leaves the address space as it was.
TEST(TableMemory, GivesEveryMappingBack) {
  const std::size_t bytes = 451451 * sizeof(fuzzy::GridPoint);
  const char *start = nullptr;
  {
    const fuzzy::Table<fuzzy::GridPoint> table = fuzzy::allocate_table<fuzzy::GridPoint>(451451);
    start = reinterpret_cast<const char *>(table.get());
    ASSERT_TRUE(smaps_entry(start));
  }
  // The table's pages and the guard page after them.
  const auto from = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t to =
      from + (bytes + page_size() - 1) / page_size() * page_size() + page_size();
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream(line) >> std::hex >> begin >> dash >> end;
    EXPECT_TRUE(end <= from || begin >= to) << "still mapped: " << line;
  }
  const long before = status_kib("VmSize");
  for (int cycle = 0; cycle < 20; ++cycle) {
    const fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
  }
  // 54 MB a cycle would be over 1 GB; allow a little for the allocator's own.
  EXPECT_LT(status_kib("VmSize") - before, 8 * 1024);
}

// A pass that runs past a table's last page faults rather than reading on.
TEST(TableMemoryDeathTest, APageAfterTheTableIsGuarded) {
  if (under_an_emulator()) {
    GTEST_SKIP() << "under qemu-user the fault is the emulator's, and smaps shows its mappings";
  }
  constexpr std::size_t count = 451451;
  const auto touch_after_the_last_page = [] {
    const fuzzy::Table<double> table = fuzzy::allocate_table<double>(count);
    const std::size_t bytes = count * sizeof(double);
    const std::size_t rounded = (bytes + page_size() - 1) / page_size() * page_size();
    const volatile char *after = reinterpret_cast<const volatile char *>(table.get()) + rounded;
    std::fprintf(stderr, "%d", *after);
    std::exit(0);
  };
  EXPECT_DEATH(touch_after_the_last_page(), "");
  const fuzzy::Table<double> table = fuzzy::allocate_table<double>(count);
  const std::size_t rounded =
      (count * sizeof(double) + page_size() - 1) / page_size() * page_size();
  const std::optional<std::string> guard =
      smaps_entry(reinterpret_cast<const char *>(table.get()) + rounded);
  ASSERT_TRUE(guard);
  EXPECT_NE(guard->find(" ---p "), std::string::npos) << *guard;
}

#if !defined(TABLES_UNDER_ASAN)
// A refusal is an answer, not an exception: near a tight limit there may be no
// memory left to throw one with. A table that was had is given back.
TEST(TableMemory, ARefusalGivesNothingAndThrowsNothing) {
  if (under_an_emulator()) {
    GTEST_SKIP() << "the emulator's own mappings count against the limit";
  }
  static_assert(noexcept(fuzzy::build_rule_tables()) &&noexcept(fuzzy::allocate_table<double>(1)));
  rlimit kept{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &kept), 0);
  const long before = status_kib("VmSize");
  // Room for the first rule table (25 MB), not for the second.
  const auto room = static_cast<rlim_t>(before + 32L * 1024) * 1024;
  const rlimit tight{room, kept.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const std::optional<fuzzy::RuleTables> tables = fuzzy::build_rule_tables();
  const fuzzy::Table<double> huge = fuzzy::allocate_table<double>(std::size_t{1} << 30U);
  const long after = status_kib("VmSize");
  ASSERT_EQ(setrlimit(RLIMIT_AS, &kept), 0);
  EXPECT_FALSE(tables.has_value());
  EXPECT_EQ(huge.get(), nullptr);
  EXPECT_LT(after - before, 2 * 1024) << "the first table was kept";
  EXPECT_TRUE(fuzzy::build_rule_tables().has_value());
}
#endif

#endif

} // namespace
