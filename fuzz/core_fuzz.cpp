// libFuzzer target of the platform-free core. The input bytes become scan options, a folder path, a
// list of directory entries and how their enumeration ends; ScanFolderOnOneThread runs over a fake
// enumeration and a fake size lookup, and every row, label, outcome and call is checked against the
// listing rules restated below (not against helpers of the core). When the input asks, the same
// entries are then loaded through a LoadPipeline, with sizes that only the path decides and lookups
// that finish out of order: the rows and labels it gives, and how it ends, must be those of the
// one-thread scan of the same entries (itself checked against the rules), and a Load the taker
// stops must have given the first of them. FormatSizeLabel, MatchesHighlight, JoinRows and the text
// helpers are checked on the way.
// A violated rule prints what was decoded and traps, which libFuzzer reports as a crash.
//
// Input layout (bytes past the end read as 0; a text is a length byte taken modulo its bound + 1,
// then that many code units: a byte below 0x80 is that ASCII unit, any other byte is followed by
// two bytes giving a raw 16-bit unit, low byte first, surrogates included):
//   options byte: bit 0 listFolders, 1 includeSystemFolders, 2 numbered, 3 anchorForm,
//                 4 anchorWithoutExtension, 5 excludeExtensions, 6 FindFirst fails (with
//                 access denied), 7 every size lookup of a file reports a new size
//   faults byte:  low nibble k > 0: the k-th size lookup throws; high nibble k > 0: the sink
//                 throws on the k-th row
//   fail-after byte k > 0: the FindNext after the k-th entry fails (when there are k entries)
//   failure code: four bytes, low byte first, the system's code of that failure
//   stop-after byte m > 0: an observer looks in after every entry and stops the scan after the
//                 m-th (when there are m entries); 0: no observer
//   load byte:    bit 7 the entries (the first 16 of them) are also loaded through a
//                 LoadPipeline; bits 0-1 its lookup threads (0: as many as the size lookup
//                 asks for, which is 2); bits 2-4 rows ahead, minus 1; bit 5 the taker takes
//                 one row per call; bit 6 unused. There the stop-after byte m > 0 has the taker
//                 stop the Load once it has the rows of the first m entries; the fail-after
//                 byte and the lookup fault hold as in the scan, the sink's fault does not
//   prefix (text, up to 16), suffix (text, up to 16)
//   extension line count (byte modulo 9), then each line (text, up to 8)
//   decimal separator: length byte (1 + byte modulo 3), then that many code units
//   folder path (text, up to 32), join separator (text, up to 4), highlight probe (text, up to 8)
//   entry count (byte modulo 65), then per entry: attributes byte, size, name (text, up to 32)
//   size: selector byte modulo 8: 0 zero, 1 4294967295, 2 2^64-1, 3 eight bytes, 4 two bytes,
//         5 four bytes, 6 one byte, 7 a byte k giving 2^(k%64), minus 1, plus 1 or plus half
//         of it for k/64 = 1, 2, 3
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/highlight.h"
#include "core/join.h"
#include "core/load_pipeline.h"
#include "core/scan.h"
#include "core/size_label.h"
#include "core/text.h"

namespace {

using spisator::core::DirectoryEntry;
using spisator::core::DirectoryEnumeration;
using spisator::core::FileSizeLookup;
using spisator::core::FindResult;
using spisator::core::RowSink;
using spisator::core::ScanEnd;
using spisator::core::ScanObserver;
using spisator::core::ScanOptions;
using spisator::core::ScanOutcome;

constexpr std::uint32_t kDirectoryBit = 0x10;
constexpr std::u16string_view kNoSize = u"N\\A";
constexpr std::uint32_t kFindFirstError = 5;  // access denied
// The most entries a Load is given: its threads make every entry dearer than in the one-thread
// scan, and the fuzzer runs many inputs a second.
constexpr std::size_t kMostLoadEntries = 16;
// How long a Load may take to wake its taker or to end its threads before that counts as a hang:
// far beyond what a few dozen entries need, well within libFuzzer's timeout.
constexpr std::chrono::seconds kHang{4};

struct FuzzEntry {
  std::u16string name;
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
};

struct Case {
  ScanOptions options;
  bool findFirstFails = false;
  bool sizesMove = false;
  unsigned throwAtLookup = 0;  // 0: never
  unsigned throwAtRow = 0;     // 0: never
  std::size_t failAfter = 0;   // 0: FindNext never fails
  std::uint32_t failureCode = 0;
  std::size_t stopAfter = 0;  // 0: no observer
  bool load = false;          // also loaded through a LoadPipeline
  unsigned loadLookupThreads = 0;
  std::size_t loadRowsAhead = 1;
  bool takeOneByOne = false;
  std::u16string folder;
  std::u16string joinSeparator;
  std::u16string probe;
  std::vector<FuzzEntry> entries;
};

// ---- reporting ---------------------------------------------------------------------------------

const Case* currentCase = nullptr;

void PrintText(std::u16string_view text) {
  std::fputc('"', stderr);
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\') {
      std::fputc(static_cast<int>(unit), stderr);
    } else {
      std::fprintf(stderr, "\\u%04x", static_cast<unsigned>(unit));
    }
  }
  std::fputc('"', stderr);
}

void PrintCase(const Case& c) {
  const ScanOptions& o = c.options;
  std::fprintf(stderr,
               "  options: listFolders=%d includeSystemFolders=%d numbered=%d anchorForm=%d "
               "anchorWithoutExtension=%d excludeExtensions=%d\n",
               o.listFolders, o.includeSystemFolders, o.numbered, o.anchorForm,
               o.anchorWithoutExtension, o.excludeExtensions);
  std::fprintf(stderr, "  findFirstFails=%d sizesMove=%d throwAtLookup=%u throwAtRow=%u\n",
               c.findFirstFails, c.sizesMove, c.throwAtLookup, c.throwAtRow);
  std::fprintf(stderr, "  failAfter=%zu failureCode=%u stopAfter=%zu\n", c.failAfter,
               static_cast<unsigned>(c.failureCode), c.stopAfter);
  std::fprintf(stderr, "  load=%d lookupThreads=%u rowsAhead=%zu takeOneByOne=%d\n", c.load,
               c.loadLookupThreads, c.loadRowsAhead, c.takeOneByOne);
  const auto field = [](const char* name, std::u16string_view text) {
    std::fprintf(stderr, "  %s: ", name);
    PrintText(text);
    std::fputc('\n', stderr);
  };
  field("prefix", o.prefix);
  field("suffix", o.suffix);
  for (const std::u16string& line : o.extensionLines) field("extension line", line);
  field("decimal separator", o.decimalSeparator);
  field("folder", c.folder);
  field("join separator", c.joinSeparator);
  field("probe", c.probe);
  for (const FuzzEntry& e : c.entries) {
    std::fprintf(stderr, "  entry: attributes=0x%x size=%llu name=", e.attributes,
                 static_cast<unsigned long long>(e.size));
    PrintText(e.name);
    std::fputc('\n', stderr);
  }
}

[[noreturn]] void Fail(const char* rule) {
  std::fprintf(stderr, "core_fuzz: rule violated: %s\n", rule);
  if (currentCase != nullptr) PrintCase(*currentCase);
  std::fflush(stderr);
  __builtin_trap();
}

void Check(bool holds, const char* rule) {
  if (!holds) Fail(rule);
}

// ---- decoding ----------------------------------------------------------------------------------

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  std::uint64_t LittleEndian(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{Byte()} << (8 * i);
    return value;
  }

  char16_t Unit() {
    const std::uint8_t first = Byte();
    if (first < 0x80) return first;
    return static_cast<char16_t>(LittleEndian(2));
  }

  std::u16string Units(std::size_t count) {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) text.push_back(Unit());
    return text;
  }

  std::u16string Text(std::size_t maxLength) { return Units(Byte() % (maxLength + 1)); }

  std::uint64_t Size() {
    switch (Byte() % 8) {
      case 0:
        return 0;
      case 1:
        return 0xFFFFFFFFu;
      case 2:
        return UINT64_MAX;
      case 3:
        return LittleEndian(8);
      case 4:
        return LittleEndian(2);
      case 5:
        return LittleEndian(4);
      case 6:
        return Byte();
      default: {
        const std::uint8_t k = Byte();
        const std::uint64_t power = std::uint64_t{1} << (k % 64);
        switch (k / 64) {
          case 1:
            return power - 1;
          case 2:
            return power + 1;
          case 3:
            return power + power / 2;
          default:
            return power;
        }
      }
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

Case Decode(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  Case c;
  ScanOptions& o = c.options;
  const std::uint8_t flags = in.Byte();
  o.listFolders = (flags & 0x01) != 0;
  o.includeSystemFolders = (flags & 0x02) != 0;
  o.numbered = (flags & 0x04) != 0;
  o.anchorForm = (flags & 0x08) != 0;
  o.anchorWithoutExtension = (flags & 0x10) != 0;
  o.excludeExtensions = (flags & 0x20) != 0;
  c.findFirstFails = (flags & 0x40) != 0;
  c.sizesMove = (flags & 0x80) != 0;
  const std::uint8_t faults = in.Byte();
  c.throwAtLookup = faults & 0x0F;
  c.throwAtRow = faults >> 4;
  c.failAfter = in.Byte();
  c.failureCode = static_cast<std::uint32_t>(in.LittleEndian(4));
  c.stopAfter = in.Byte();
  const std::uint8_t load = in.Byte();
  c.load = (load & 0x80) != 0;
  c.loadLookupThreads = load & 0x03;
  c.loadRowsAhead = 1 + ((load >> 2) & 0x07);
  c.takeOneByOne = (load & 0x20) != 0;
  o.prefix = in.Text(16);
  o.suffix = in.Text(16);
  const std::size_t lines = in.Byte() % 9;
  for (std::size_t i = 0; i < lines; ++i) o.extensionLines.push_back(in.Text(8));
  o.decimalSeparator = in.Units(1 + in.Byte() % 3);
  c.folder = in.Text(32);
  c.joinSeparator = in.Text(4);
  c.probe = in.Text(8);
  const std::size_t count = in.Byte() % 65;
  for (std::size_t i = 0; i < count; ++i) {
    FuzzEntry e;
    e.attributes = in.Byte();
    e.size = in.Size();
    e.name = in.Text(32);
    // Every file system reports "." and ".." as folders; no real entry of those names is a file.
    if (e.name == u"." || e.name == u"..") e.attributes |= kDirectoryBit;
    c.entries.push_back(std::move(e));
  }
  return c;
}

// ---- the rules, restated -----------------------------------------------------------------------

std::u16string AsciiLower(std::u16string_view text) {
  std::u16string lower;
  for (char16_t unit : text) {
    lower.push_back(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A'))
                                                 : unit);
  }
  return lower;
}

std::u16string Decimal(std::uint64_t value) {
  std::u16string reversed;
  do {
    reversed.push_back(static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  return {reversed.rbegin(), reversed.rend()};
}

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The extension: from the last '.' to the end, when no '\' or ':' comes after that dot.
std::u16string_view Extension(std::u16string_view name) {
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == u'.') return name.substr(i);
    if (name[i] == u'\\' || name[i] == u':') break;
  }
  return {};
}

bool IsSystemFolderName(std::u16string_view name) {
  const std::u16string lower = AsciiLower(name);
  return lower == u"$recycle.bin" || lower == u"recycler" ||
         lower == u"system volume information" || lower == u"$winreagent";
}

// How many rows a listed file gets from the extension lines.
std::size_t FileCopies(const ScanOptions& o, std::u16string_view name) {
  if (o.extensionLines.empty()) return 1;
  const std::u16string extension = AsciiLower(Extension(name));
  std::size_t matching = 0;
  for (const std::u16string& line : o.extensionLines) {
    if (AsciiLower(u"." + line) == extension) ++matching;
  }
  if (o.excludeExtensions) return matching == 0 ? 1 : 0;
  return matching;
}

// An escaped character and the code written for it; every code starts with a character that the
// same table escapes, so a code can never be read out of plain text.
struct Escape {
  char16_t plain;
  std::u16string_view code;
};
// HTML text and quoted attributes.
constexpr Escape kHtmlEscapes[] = {
    {u'&', u"&amp;"}, {u'"', u"&quot;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}};
// The characters that would end or change the path of a relative URL.
constexpr Escape kUrlEscapes[] = {{u'%', u"%25"}, {u'#', u"%23"}, {u'?', u"%3F"}};

std::u16string Escaped(std::u16string_view plain, std::span<const Escape> escapes) {
  std::u16string encoded;
  for (char16_t unit : plain) {
    const auto found = std::find_if(escapes.begin(), escapes.end(),
                                    [&](const Escape& e) { return e.plain == unit; });
    if (found == escapes.end()) {
      encoded.push_back(unit);
    } else {
      encoded += found->code;
    }
  }
  return encoded;
}

// What `encoded` stands for; nullopt when an escaped character stands in it raw or a code that
// starts there is not one of the table's.
std::optional<std::u16string> Unescaped(std::u16string_view encoded,
                                        std::span<const Escape> escapes) {
  std::u16string plain;
  std::size_t at = 0;
  while (at < encoded.size()) {
    const char16_t unit = encoded[at];
    const bool special = std::any_of(escapes.begin(), escapes.end(),
                                     [&](const Escape& e) { return e.plain == unit; });
    if (!special) {
      plain.push_back(unit);
      ++at;
      continue;
    }
    const auto code = std::find_if(escapes.begin(), escapes.end(), [&](const Escape& e) {
      return encoded.substr(at, e.code.size()) == e.code;
    });
    if (code == escapes.end()) return std::nullopt;
    plain.push_back(code->plain);
    at += code->code.size();
  }
  return plain;
}

// How the enumeration of a case ends: how many entries it gives, how the scan ends, and how many
// times FindNext is asked.
struct Ending {
  std::size_t given = 0;
  ScanEnd end = ScanEnd::kComplete;
  std::uint32_t errorCode = 0;
  std::size_t findNextCalls = 0;
};

// `observed`: the case's observer looks in after every entry. It does so before the next entry is
// asked for, so a stop after the m-th entry comes before a failure of the FindNext that follows it.
Ending ExpectedEnding(const Case& c, bool observed) {
  const std::size_t count = c.entries.size();
  if (c.findFirstFails) return {0, ScanEnd::kFailed, kFindFirstError, 0};
  if (count == 0) return {};
  const std::size_t m = observed ? c.stopAfter : 0;
  const std::size_t k = c.failAfter;
  if (m != 0 && m <= count && (k == 0 || m <= k)) return {m, ScanEnd::kStopped, 0, m - 1};
  // FindFirst gives the first entry; FindNext the others, then the end or the failure.
  if (k != 0 && k <= count) return {k, ScanEnd::kFailed, c.failureCode, k};
  return {count, ScanEnd::kComplete, 0, count};
}

struct ExpectedRow {
  std::u16string line;
  std::size_t entry = 0;
  bool file = false;
};

// The rows of the first `given` entries.
std::vector<ExpectedRow> ExpectedRows(const Case& c, std::size_t given) {
  const ScanOptions& o = c.options;
  std::vector<ExpectedRow> rows;
  if (c.findFirstFails) return rows;
  for (std::size_t i = 0; i < given; ++i) {
    const FuzzEntry& e = c.entries[i];
    const bool folder = (e.attributes & kDirectoryBit) != 0;
    std::size_t copies = 0;
    if (o.listFolders) {
      const bool dots = e.name == u"." || e.name == u"..";
      const bool hidden = !o.includeSystemFolders && IsSystemFolderName(e.name);
      copies = folder && !dots && !hidden ? 1 : 0;
    } else if (!folder && AsciiLower(e.name) != u"desktop.ini") {
      copies = FileCopies(o, e.name);
    }
    if (copies == 0) continue;
    std::u16string line;
    if (o.numbered) {
      // The number of the entry's first row; a file listed twice shows it on both.
      line = Decimal(rows.size() + 1) + o.prefix + e.name + o.suffix;
    } else if (!folder && o.anchorForm) {
      const std::u16string_view name = e.name;
      const std::u16string_view text =
          o.anchorWithoutExtension ? name.substr(0, name.size() - Extension(name).size()) : name;
      // The link percent-encoded, then written as HTML; the anchor text written as HTML only.
      line = o.prefix + Escaped(Escaped(name, kUrlEscapes), kHtmlEscapes) + u"\">" +
             Escaped(text, kHtmlEscapes) + u"</a>" + o.suffix;
    } else {
      line = o.prefix + e.name + o.suffix;
    }
    for (std::size_t k = 0; k < copies; ++k) rows.push_back({line, i, !folder});
  }
  return rows;
}

// An independent label. The unit is found by stepping through the powers of 1024 for as long as
// the next one still fits in the size (no bound of the implementation is restated); the quotient
// by it is then rounded half up in exact rational arithmetic (sizes are positive).
std::u16string ReferenceLabel(std::uint64_t size, std::u16string_view separator) {
  __extension__ typedef unsigned __int128 Wide;
  static constexpr std::u16string_view kUnitNames[] = {u" (B)", u" (KB)", u" (MB)", u" (GB)"};
  if (size == 0) return std::u16string(kNoSize);
  std::size_t unit = 0;
  Wide divisor = 1;  // 1024 to the power `unit`
  while (unit + 1 < std::size(kUnitNames) && divisor * 1024 <= size) {
    divisor *= 1024;
    ++unit;
  }
  if (unit == 0) return Decimal(size) + std::u16string(kUnitNames[0]);
  // round(size * 100 / divisor) = floor((2 * size * 100 + divisor) / (2 * divisor))
  const Wide hundredths = (Wide{size} * 200 + divisor) / (divisor * 2);
  const std::uint64_t whole = static_cast<std::uint64_t>(hundredths / 100);
  const unsigned fraction = static_cast<unsigned>(hundredths % 100);
  std::u16string label = Decimal(whole);
  label += separator;
  label.push_back(static_cast<char16_t>(u'0' + fraction / 10));
  label.push_back(static_cast<char16_t>(u'0' + fraction % 10));
  label += kUnitNames[unit];
  return label;
}

// 5 for "N\A"; 1, 2, 3, 4 for a well-formed B, KB, MB, GB label; traps on anything else.
int LabelClass(std::u16string_view label, std::u16string_view separator) {
  if (label == kNoSize) {
    Check(label[label.size() - 3] == u'N', "third unit from the end of N\\A is 'N'");
    return 5;
  }
  const auto digitsOnly = [](std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit) &&
           (text.size() == 1 || text[0] != u'0');
  };
  if (label.ends_with(u" (B)")) {
    const std::u16string_view count = label.substr(0, label.size() - 4);
    Check(digitsOnly(count), "a B label is a plain count without leading zeros");
    Check(count.size() <= 4 && (count.size() < 4 || count <= u"1023") && count != u"0",
          "a B label counts 1 to 1023 bytes");
    Check(label[label.size() - 3] == u'(', "third unit from the end of a B label is '('");
    return 1;
  }
  static constexpr std::u16string_view kUnits[] = {u" (KB)", u" (MB)", u" (GB)"};
  for (int i = 0; i < 3; ++i) {
    if (!label.ends_with(kUnits[i])) continue;
    std::u16string_view body = label.substr(0, label.size() - kUnits[i].size());
    Check(body.size() >= separator.size() + 3, "a KB/MB/GB label has whole, separator, decimals");
    Check(IsDigit(body[body.size() - 1]) && IsDigit(body[body.size() - 2]), "two decimals");
    body.remove_suffix(2);
    Check(body.ends_with(separator), "the decimal separator stands before the decimals");
    body.remove_suffix(separator.size());
    Check(digitsOnly(body), "the whole part is digits without leading zeros");
    // The largest size, 2^64 - 1, is just under 2^34 GB.
    Check(body.size() < 12 && (i == 2 || body.size() < 4 || (body.size() == 4 && body <= u"1024")),
          "the whole part stays below the next unit (1024.00 after rounding at most)");
    Check(label[label.size() - 3] == u"KMG"[i], "third unit from the end names the unit");
    return i + 2;
  }
  Fail("a label is N\\A or ends with (B), (KB), (MB) or (GB)");
}

// The highlight rule as the combo box states it, for any text.
bool HighlightRule(std::u16string_view text, int item) {
  if (item == 5) return text == kNoSize;
  if (item < 1 || item > 4 || text.size() < 3) return false;
  return text[text.size() - 3] == u"?(KMG"[item];
}

void CheckHighlight(std::u16string_view label, int labelClass) {
  for (int item = -2; item <= 7; ++item) {
    const bool marked = spisator::core::MatchesHighlight(label, item);
    Check(marked == (item == labelClass), "a label is marked by the combo item of its unit only");
    Check(marked == HighlightRule(label, item), "highlight follows the third-from-end rule");
  }
}

void CheckLabel(std::u16string_view label, std::uint64_t size, std::u16string_view separator) {
  Check(label == ReferenceLabel(size, separator), "label of the size, rounded half up");
  CheckHighlight(label, LabelClass(label, separator));
}

// An anchor row: the name and its anchor text can hold no raw '"', '<' or '>', so between the
// prefix and the suffix are exactly the '"' and '>' that close the href and the "</a>"; read back,
// the href gives the whole name and the text the anchor text.
void CheckAnchorRow(std::u16string_view line, const ScanOptions& o, std::u16string_view name) {
  Check(line.size() >= o.prefix.size() + o.suffix.size() && line.starts_with(o.prefix) &&
            line.ends_with(o.suffix),
        "an anchor row is prefix + anchor + suffix");
  std::u16string_view anchor = line.substr(o.prefix.size());
  anchor.remove_suffix(o.suffix.size());
  Check(std::count(anchor.begin(), anchor.end(), u'"') == 1 &&
            std::count(anchor.begin(), anchor.end(), u'<') == 1 &&
            std::count(anchor.begin(), anchor.end(), u'>') == 2,
        "no raw '\"', '<' or '>' of the name in an anchor row");
  Check(anchor.ends_with(u"</a>"), "an anchor ends with </a>");
  const std::size_t quote = anchor.find(u'"');
  Check(anchor.substr(quote, 2) == u"\">", "the href closes with \">");
  const std::u16string_view href = anchor.substr(0, quote);
  const std::u16string_view text = anchor.substr(quote + 2, anchor.size() - quote - 2 - 4);
  const std::optional<std::u16string> link = Unescaped(href, kHtmlEscapes);
  Check(link.has_value() && Unescaped(*link, kUrlEscapes) == name,
        "the href is the whole name, '%', '#', '?' percent-encoded, then '&', '\"', '<', '>' as "
        "entities");
  const std::u16string_view plainText =
      o.anchorWithoutExtension ? name.substr(0, name.size() - Extension(name).size()) : name;
  Check(Unescaped(text, kHtmlEscapes) == plainText,
        "the anchor text is the name (without its extension), '&', '\"', '<', '>' as entities");
}

void CheckJoin(const std::vector<std::u16string>& rows, std::u16string_view separator) {
  // Views into the rows themselves, which stay valid.
  const spisator::core::RowReader inPlace = [&](std::size_t index) {
    return std::u16string_view(rows[index]);
  };
  const std::u16string joined = spisator::core::JoinRows(rows.size(), inPlace, separator);
  std::size_t total = 0;
  for (const std::u16string& row : rows) total += row.size();
  if (rows.empty()) {
    Check(joined.empty(), "no rows join to the empty text");
  } else {
    Check(joined.size() == total + separator.size() * (rows.size() - 1), "joined length");
    std::size_t at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) {
        Check(joined.compare(at, separator.size(), separator) == 0, "separator between rows");
        at += separator.size();
      }
      Check(joined.compare(at, rows[i].size(), rows[i]) == 0, "rows in order in the joined text");
      at += rows[i].size();
    }
  }

  // The reader's view lives only until its next call: each call frees the previous copy.
  std::unique_ptr<char16_t[]> scratch;
  const spisator::core::RowReader reader = [&](std::size_t index) {
    Check(index < rows.size(), "a row reader is asked for rows that exist");
    scratch = std::make_unique<char16_t[]>(rows[index].size());
    std::copy(rows[index].begin(), rows[index].end(), scratch.get());
    return std::u16string_view(scratch.get(), rows[index].size());
  };
  Check(spisator::core::JoinRows(rows.size(), reader, separator) == joined,
        "joining through a reader gives the same text");

  const std::u16string lines = spisator::core::JoinRowsAsLines(rows.size(), reader);
  Check(lines == spisator::core::JoinRowsAsLines(rows.size(), inPlace), "both line joins agree");
  Check(lines.size() == total + 2 * rows.size(), "every row is followed by CR LF");
  std::size_t at = 0;
  for (const std::u16string& row : rows) {
    Check(
        lines.compare(at, row.size(), row) == 0 && lines.compare(at + row.size(), 2, u"\r\n") == 0,
        "each row and its CR LF in order");
    at += row.size() + 2;
  }
}

// The text helpers on a name: ASCII-only folding, the extension and the decimal text of a signed
// 32-bit number.
void CheckText(std::u16string_view name, std::uint64_t bits) {
  const std::u16string lower = spisator::core::LowerCase(name);
  Check(lower.size() == name.size(), "folding keeps the length");
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    const bool upperAscii = unit >= u'A' && unit <= u'Z';
    Check(lower[i] == (upperAscii ? unit + (u'a' - u'A') : unit), "LowerCase folds A-Z only");
  }
  Check(spisator::core::ExtractFileExt(name) == Extension(name), "the extension of a name");
  const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  const std::uint64_t magnitude =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{value})
                : static_cast<std::uint64_t>(value);
  Check(spisator::core::IntToText(value) == (value < 0 ? u"-" : u"") + Decimal(magnitude),
        "IntToText is the signed decimal text");
}

// ---- the fakes ---------------------------------------------------------------------------------

struct Injected {};  // thrown by a fake to leave the scan early

struct ActualRow {
  std::u16string line;
  std::u16string label;
  std::size_t entry = 0;
  std::size_t lookupsBefore = 0;  // lookups since the previous row
  std::uint64_t lookedUp = 0;     // what the last lookup reported
};

struct Trace {
  int findFirstCalls = 0;
  int findNextCalls = 0;
  int closes = 0;
  bool opened = false;
  bool ended = false;   // the end of the entries or a failure was reported
  bool failed = false;  // FindFirst or a FindNext failed
  std::u16string pattern;
  std::size_t current = SIZE_MAX;         // the entry last handed out
  std::atomic<std::size_t> handedOut{0};  // entries handed out; a Load's taker reads it
  std::size_t observerCalls = 0;
  std::size_t lookups = 0;
  std::size_t lookupsSinceRow = 0;
  std::uint64_t lastSize = 0;
  std::size_t rowsOffered = 0;
  std::vector<ActualRow> rows;
};

class FakeEnumeration : public DirectoryEnumeration {
 public:
  FakeEnumeration(const Case& c, Trace& t) : case_(c), trace_(t) {}

  FindResult FindFirst(std::u16string_view pattern, DirectoryEntry& entry) override {
    Check(trace_.findFirstCalls == 0, "FindFirst is called once");
    ++trace_.findFirstCalls;
    trace_.pattern = pattern;
    if (case_.findFirstFails) {
      trace_.ended = true;
      trace_.failed = true;
      return spisator::core::FindFailed(kFindFirstError);
    }
    if (case_.entries.empty()) {
      trace_.ended = true;
      return spisator::core::kNoMoreEntries;
    }
    trace_.opened = true;
    return HandOut(entry);
  }

  FindResult FindNext(DirectoryEntry& entry) override {
    Check(trace_.opened && !trace_.ended && trace_.closes == 0,
          "FindNext only after FindFirst succeeded, before the end and before FindClose");
    ++trace_.findNextCalls;
    return HandOut(entry);
  }

  void FindClose() override {
    Check(trace_.opened, "FindClose only after FindFirst succeeded");
    ++trace_.closes;
    name_.reset();
  }

 private:
  FindResult HandOut(DirectoryEntry& entry) {
    name_.reset();  // the previous name is gone, as with the real calls
    if (case_.failAfter != 0 && next_ == case_.failAfter) {
      trace_.ended = true;
      trace_.failed = true;
      return spisator::core::FindFailed(case_.failureCode);
    }
    if (next_ == case_.entries.size()) {
      trace_.ended = true;
      return spisator::core::kNoMoreEntries;
    }
    const FuzzEntry& e = case_.entries[next_];
    name_ = std::make_unique<char16_t[]>(e.name.size());
    std::copy(e.name.begin(), e.name.end(), name_.get());
    entry.name = std::u16string_view(name_.get(), e.name.size());
    entry.attributes = e.attributes;
    trace_.current = next_++;
    trace_.handedOut.store(next_);
    return spisator::core::kFoundEntry;
  }

  const Case& case_;
  Trace& trace_;
  std::size_t next_ = 0;
  std::unique_ptr<char16_t[]> name_;
};

class FakeSizes : public FileSizeLookup {
 public:
  FakeSizes(const Case& c, Trace& t) : case_(c), trace_(t) {}

  std::uint64_t QueryFileSize(std::u16string_view path) override {
    Check(trace_.opened && trace_.closes == 0 && trace_.current < case_.entries.size(),
          "sizes are looked up while an entry is being visited");
    const FuzzEntry& e = case_.entries[trace_.current];
    Check(path == case_.folder + u"\\" + e.name, "the size path is folder + \"\\\" + name");
    ++trace_.lookups;
    ++trace_.lookupsSinceRow;
    if (trace_.lookups == case_.throwAtLookup) throw Injected{};
    // A moving size changes with every lookup, so a stale or shared label shows.
    trace_.lastSize = e.size + (case_.sizesMove ? (trace_.lookups - 1) * 517 : 0);
    return trace_.lastSize;
  }

 private:
  const Case& case_;
  Trace& trace_;
};

class RecordingSink : public RowSink {
 public:
  RecordingSink(const Case& c, Trace& t) : case_(c), trace_(t) {}

  void AddRow(std::u16string_view line, std::u16string_view sizeLabel) override {
    Check(trace_.opened && trace_.closes == 0 && trace_.current < case_.entries.size(),
          "rows are added while an entry is being visited");
    ActualRow row{std::u16string(line), std::u16string(sizeLabel), trace_.current,
                  trace_.lookupsSinceRow, trace_.lastSize};
    trace_.lookupsSinceRow = 0;
    if (++trace_.rowsOffered == case_.throwAtRow) throw Injected{};
    trace_.rows.push_back(std::move(row));
  }

 private:
  const Case& case_;
  Trace& trace_;
};

// Looks in after every entry, once its rows are added and before the next one is asked for, and
// stops the scan after the case's stop-after entry.
class StoppingObserver : public ScanObserver {
 public:
  StoppingObserver(const Case& c, Trace& t, const std::vector<ExpectedRow>& expected)
      : case_(c), trace_(t), expected_(expected) {}

  bool Continue(std::uint64_t entriesRead) override {
    ++trace_.observerCalls;
    Check(entriesRead == trace_.observerCalls && entriesRead == trace_.handedOut.load() &&
              !trace_.ended && trace_.closes == 0,
          "the observer looks in after every entry given, before the next one is asked for");
    const auto rowsSoFar = std::count_if(expected_.begin(), expected_.end(),
                                         [&](const auto& row) { return row.entry < entriesRead; });
    Check(trace_.rows.size() == static_cast<std::size_t>(rowsSoFar),
          "when the observer looks in, the rows of every entry read so far are added");
    return entriesRead != case_.stopAfter;
  }

 private:
  const Case& case_;
  Trace& trace_;
  const std::vector<ExpectedRow>& expected_;
};

// ---- the fakes of a Load -----------------------------------------------------------------------

// A size that only the path decides (FNV-1a, then shifted by a part of itself so that every unit
// comes up, and now and then 0), so that any thread looking up a file gets the same answer.
std::uint64_t PathSize(std::u16string_view path) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char16_t unit : path) {
    hash ^= unit;
    hash *= 0x100000001b3u;
  }
  if (hash % 17 == 0) return 0;
  return hash >> (hash % 61);
}

// The sizes of PathSize. In a Load, a lookup dawdles for a while that depends on the path (not at
// all, a yield or a few, a sleep of a few microseconds), so that lookups finish out of order; it
// counts the lookups in flight against the Load's lookup threads, and throws on the case's
// throw-at-lookup call. When the taker stops the Load after the m-th entry, the files past it
// answer slowly, as on a share: their lookups are still under way at the stop, so that a Load
// that goes on looking up after it shows.
class PathSizes : public FileSizeLookup {
 public:
  PathSizes(const Case& c, bool inLoad) : case_(c), inLoad_(inLoad) {
    if (!inLoad || c.stopAfter == 0) return;
    for (std::size_t i = 0; i < c.entries.size() && i < c.stopAfter; ++i) {
      beforeStop_.push_back(c.folder + u"\\" + c.entries[i].name);
    }
  }

  std::uint64_t QueryFileSize(std::u16string_view path) override {
    const unsigned call = calls.fetch_add(1) + 1;
    const unsigned inFlight = inFlight_.fetch_add(1) + 1;
    Check(!inLoad_ || inFlight <= LookupLimit(),
          "no more lookups in flight at once than the Load's lookup threads");
    const std::uint64_t size = PathSize(path);
    if (inLoad_ && case_.stopAfter != 0 &&
        std::find(beforeStop_.begin(), beforeStop_.end(), path) == beforeStop_.end()) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    } else if (inLoad_) {
      Dawdle(size);
    }
    inFlight_.fetch_sub(1);
    if (inLoad_ && call == case_.throwAtLookup) throw Injected{};
    return size;
  }

  unsigned LookupsInFlight(std::u16string_view folderPath) override {
    if (!inLoad_) return kAnswer;
    Check(case_.loadLookupThreads == 0 && folderPath == case_.folder,
          "a Load asks for its lookups in flight only when not told, for its folder");
    Check(asked.fetch_add(1) == 0, "a Load asks for its lookups in flight once");
    return kAnswer;
  }

  unsigned LookupLimit() const {
    return case_.loadLookupThreads != 0 ? case_.loadLookupThreads : kAnswer;
  }

  std::atomic<unsigned> calls{0};
  std::atomic<unsigned> asked{0};

 private:
  static constexpr unsigned kAnswer = 2;

  static void Dawdle(std::uint64_t size) {
    const unsigned pick = static_cast<unsigned>(size % 13);
    if (pick < 4) return;
    if (pick < 10) {
      for (unsigned i = 0; i < pick - 3; ++i) std::this_thread::yield();
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pick - 9));
  }

  const Case& case_;
  const bool inLoad_;
  std::vector<std::u16string> beforeStop_;  // the paths of the entries before the stop
  std::atomic<unsigned> inFlight_{0};
};

using Row = std::pair<std::u16string, std::u16string>;

class ListSink : public RowSink {
 public:
  void AddRow(std::u16string_view line, std::u16string_view sizeLabel) override {
    rows.emplace_back(line, sizeLabel);
  }
  std::vector<Row> rows;
};

// The rowsReady calls of a Load, which come from its threads, as the window's thread waits for
// them.
class WakeUps {
 public:
  void Signal() {
    const std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // False when no new call came within kHang.
  bool Wait() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kHang, [&] { return count_ != seen_; })) return false;
    seen_ = count_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
  int seen_ = 0;
};

// ---- one run -----------------------------------------------------------------------------------

void Run(const Case& c) {
  const ScanOptions& o = c.options;
  const bool observed = c.stopAfter != 0;
  const Ending ending = ExpectedEnding(c, observed);
  const std::vector<ExpectedRow> expected = ExpectedRows(c, ending.given);
  Trace trace;
  FakeEnumeration enumeration(c, trace);
  FakeSizes sizes(c, trace);
  RecordingSink sink(c, trace);
  StoppingObserver observer(c, trace, expected);
  bool thrown = false;
  ScanOutcome outcome;
  try {
    outcome = spisator::core::ScanFolderOnOneThread(c.folder, o, enumeration, sizes, sink,
                                                    observed ? &observer : nullptr);
  } catch (const Injected&) {
    thrown = true;
  }

  // The enumeration.
  Check(trace.findFirstCalls == 1, "FindFirst is called once");
  Check(trace.pattern == c.folder + u"\\*.*", "the pattern is folder + \"\\*.*\"");
  Check(trace.closes == (trace.opened ? 1 : 0), "FindClose once exactly when FindFirst succeeded");
  if (!trace.opened) {
    Check(trace.findNextCalls == 0 && trace.lookups == 0 && trace.rows.empty() && !thrown,
          "nothing happens after FindFirst fails");
  }
  Check(!thrown || (c.throwAtLookup != 0 && trace.lookups == c.throwAtLookup) ||
            (c.throwAtRow != 0 && trace.rowsOffered == c.throwAtRow),
        "only the injected faults throw");
  if (!thrown) {
    Check(static_cast<std::size_t>(trace.findNextCalls) == ending.findNextCalls,
          "the scan reads on to the end of the entries or a failure, or stops when the observer "
          "says so, and no further");
    Check(trace.observerCalls == (observed ? ending.given : 0),
          "the observer looks in after every entry read");
    Check(outcome.end == ending.end && outcome.errorCode == ending.errorCode,
          "a failure is reported with its code, a stop as stopped, the end of the entries as "
          "complete");
    Check(outcome.entriesRead == ending.given, "every entry given is counted as read");
  }

  // The rows.
  if (thrown) {
    Check(trace.rows.size() < expected.size(), "a fault stops the rows before the last one");
  } else {
    Check(trace.rows.size() == expected.size(), "the number of rows");
  }
  std::vector<std::size_t> perEntry(c.entries.size(), 0);
  std::size_t fileRows = 0;
  for (std::size_t i = 0; i < trace.rows.size(); ++i) {
    const ActualRow& row = trace.rows[i];
    const ExpectedRow& want = expected[i];
    const FuzzEntry& e = c.entries[row.entry];
    Check(row.entry == want.entry, "rows come from the listed entries, in enumeration order");
    Check(e.name != u"." && e.name != u"..", "\".\" and \"..\" give no row");
    Check(row.line == want.line, "the row's line");
    ++perEntry[row.entry];
    if (want.file) {
      ++fileRows;
      Check(row.lookupsBefore == 1, "a file row has its own fresh size lookup");
      Check(row.label == spisator::core::FormatSizeLabel(row.lookedUp, o.decimalSeparator),
            "a file row's label is the label of the size looked up for it");
      CheckLabel(row.label, row.lookedUp, o.decimalSeparator);
      if (o.anchorForm && !o.numbered) CheckAnchorRow(row.line, o, e.name);
    } else {
      Check(row.lookupsBefore == 0, "no size lookup for a folder row");
      Check(row.label == kNoSize, "a folder row's label is N\\A");
      CheckHighlight(row.label, 5);
    }
    if (o.numbered) {
      // The running number of the entry's first row, then the prefix.
      std::size_t first = i;
      while (first > 0 && trace.rows[first - 1].entry == row.entry) --first;
      const std::u16string number = Decimal(first + 1);
      Check(row.line.starts_with(number + o.prefix), "a numbered row starts with its number");
    }
  }
  Check(thrown || trace.lookups == fileRows, "sizes are looked up for file rows only");
  if (!thrown && trace.opened) {
    for (std::size_t i = 0; i < ending.given; ++i) {
      const FuzzEntry& e = c.entries[i];
      if (o.listFolders || (e.attributes & kDirectoryBit) != 0 ||
          AsciiLower(e.name) == u"desktop.ini" || o.excludeExtensions) {
        continue;
      }
      std::size_t matching = 0;
      for (const std::u16string& line : o.extensionLines) {
        if (AsciiLower(u"." + line) == AsciiLower(Extension(e.name))) ++matching;
      }
      Check(perEntry[i] == (o.extensionLines.empty() ? 1 : matching),
            "in inclusion mode a file has one row per matching extension line");
    }
  }

  // The size labels of every entry's size, listed or not, and the text helpers on its name.
  for (const FuzzEntry& e : c.entries) {
    CheckText(e.name, e.size);
    CheckLabel(spisator::core::FormatSizeLabel(e.size, o.decimalSeparator), e.size,
               o.decimalSeparator);
  }
  for (int item = -2; item <= 7; ++item) {
    Check(spisator::core::MatchesHighlight(c.probe, item) == HighlightRule(c.probe, item),
          "highlight follows the third-from-end rule for any text");
  }

  // The clipboard joins, of the lines and of the labels.
  std::vector<std::u16string> lines;
  std::vector<std::u16string> labels;
  for (const ActualRow& row : trace.rows) {
    lines.push_back(row.line);
    labels.push_back(row.label);
  }
  CheckJoin(lines, c.joinSeparator);
  CheckJoin(labels, o.decimalSeparator);
}

// ---- the same entries through a Load -----------------------------------------------------------

bool IsPrefix(const std::vector<Row>& rows, const std::vector<Row>& of) {
  return rows.size() <= of.size() && std::equal(rows.begin(), rows.end(), of.begin());
}

void RunThroughLoad(const Case& whole) {
  if (!whole.load) return;
  Case c = whole;
  if (c.entries.size() > kMostLoadEntries) c.entries.resize(kMostLoadEntries);
  const ScanOptions& o = c.options;
  // The Load stops through its taker, never through an observer of the enumeration's own.
  const Ending ending = ExpectedEnding(c, false);
  const std::vector<ExpectedRow> expected = ExpectedRows(c, ending.given);

  // The one-thread scan of the same entries, with the sizes the Load gets; it follows the rules as
  // well.
  Trace scanTrace;
  FakeEnumeration scanEntries(c, scanTrace);
  PathSizes scanSizes(c, false);
  ListSink scanned;
  const ScanOutcome scanOutcome =
      spisator::core::ScanFolderOnOneThread(c.folder, o, scanEntries, scanSizes, scanned);
  Check(scanOutcome.end == ending.end && scanOutcome.errorCode == ending.errorCode &&
            scanOutcome.entriesRead == ending.given,
        "the one-thread scan of a Load's entries ends as they do");
  Check(scanned.rows.size() == expected.size(), "the one-thread scan of a Load's entries: rows");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ExpectedRow& want = expected[i];
    const std::u16string label =
        want.file ? ReferenceLabel(PathSize(c.folder + u"\\" + c.entries[want.entry].name),
                                   o.decimalSeparator)
                  : std::u16string(kNoSize);
    Check(scanned.rows[i].first == want.line && scanned.rows[i].second == label,
          "the one-thread scan of a Load's entries: each row and the label of its path's size");
  }
  const std::size_t fileRows = static_cast<std::size_t>(std::count_if(
      expected.begin(), expected.end(), [](const ExpectedRow& row) { return row.file; }));
  // With a stop, the taker stops the Load once it has taken the rows of the first m entries.
  std::size_t stopAt = SIZE_MAX;
  if (c.stopAfter != 0) {
    stopAt = static_cast<std::size_t>(
        std::count_if(expected.begin(), expected.end(),
                      [&](const ExpectedRow& row) { return row.entry < c.stopAfter; }));
  }

  Trace trace;
  const auto entries = std::make_shared<FakeEnumeration>(c, trace);
  const auto sizes = std::make_shared<PathSizes>(c, true);
  WakeUps wakeUps;
  ListSink taken;
  bool raised = false;
  spisator::core::LoadPipeline load(
      c.folder, o, entries, sizes,
      {.rowsAhead = c.loadRowsAhead, .lookupThreads = c.loadLookupThreads},
      [&wakeUps] { wakeUps.Signal(); });
  // Taken as the window takes them: woken by the Load, then until no row is ready.
  const std::size_t perCall = c.takeOneByOne ? 1 : SIZE_MAX;
  try {
    while (!load.Ended() && taken.rows.size() < stopAt) {
      Check(wakeUps.Wait(), "a Load wakes its taker while rows are due");
      while (taken.rows.size() < stopAt &&
             load.TakeRows(taken, std::min(perCall, stopAt - taken.rows.size())) > 0) {
      }
    }
  } catch (const Injected&) {
    raised = true;
  }
  std::size_t handedOutAtStop = 0;
  unsigned lookupsAtStop = 0;
  if (c.stopAfter != 0) {
    load.Stop();
    handedOutAtStop = trace.handedOut.load();
    lookupsAtStop = sizes->calls.load();
  }
  Check(load.WaitForThreads(kHang), "a Load's threads end");

  // Joined: what the threads wrote can be read.
  const bool faultReached = whole.throwAtLookup != 0 && sizes->calls.load() >= whole.throwAtLookup;
  // A Load stopped at once may end before it has begun to read.
  Check((trace.findFirstCalls == 1 && trace.pattern == c.folder + u"\\*.*") ||
            (c.stopAfter != 0 && trace.findFirstCalls == 0),
        "a Load calls FindFirst once, with folder + \"\\*.*\"");
  Check(trace.closes == (trace.opened ? 1 : 0),
        "a Load closes the enumeration once exactly when FindFirst succeeded");
  Check(c.stopAfter != 0 || c.loadLookupThreads != 0 || sizes->asked.load() == 1,
        "a Load not told its lookup threads asks the size lookup");
  if (raised) {
    Check(taken.rows.size() < scanned.rows.size() && IsPrefix(taken.rows, scanned.rows),
          "the rows a Load gave before it raised are the first of the one-thread scan's");
    return;
  }
  if (c.stopAfter == 0) {
    Check(!faultReached, "what a lookup raises reaches the taker");
    Check(taken.rows == scanned.rows,
          "a Load gives the rows and labels of the one-thread scan, in its order");
    const ScanOutcome outcome = load.Outcome();
    Check(outcome.end == scanOutcome.end && outcome.errorCode == scanOutcome.errorCode &&
              outcome.entriesRead == scanOutcome.entriesRead &&
              load.EntriesRead() == scanOutcome.entriesRead,
          "a Load ends as the one-thread scan does, with its code and its count of entries");
    Check(sizes->calls.load() == fileRows, "a Load looks up the size of every file row once");
    return;
  }

  // Stopped by the taker.
  Check(taken.rows.size() == std::min(stopAt, scanned.rows.size()) &&
            IsPrefix(taken.rows, scanned.rows),
        "the rows taken before a stop are the first of the one-thread scan's");
  Check(trace.handedOut.load() <= handedOutAtStop + 1, "a stopped Load reads no further entry");
  Check(sizes->calls.load() <= lookupsAtStop + sizes->LookupLimit(),
        "a stopped Load begins no further lookup than those its threads were about to begin");
  if (faultReached) return;  // a lookup in flight at the stop may still have raised
  Check(load.Ended(), "a stopped Load has ended once its threads have");
  const ScanOutcome outcome = load.Outcome();
  const std::uint64_t read = trace.handedOut.load();
  Check(outcome.entriesRead == read && load.EntriesRead() == read,
        "a stopped Load counts the entries it read");
  if (trace.failed) {
    Check(outcome.end == ScanEnd::kFailed &&
              outcome.errorCode == (c.findFirstFails ? kFindFirstError : c.failureCode),
          "a Load whose enumeration failed before the stop reports the failure and its code");
  } else {
    // Complete only when the stop came too late to cut anything off.
    const bool everything = trace.ended && taken.rows.size() == scanned.rows.size();
    Check(outcome.end == ScanEnd::kStopped || (everything && outcome.end == ScanEnd::kComplete),
          "a Load stopped before it gave every row reports the stop");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // CORE_FUZZ_PRINT=1 shows what each input decodes to, for reading a starting input or a
  // reproducer.
  static const bool print = std::getenv("CORE_FUZZ_PRINT") != nullptr;
  const Case c = Decode(data, size);
  if (print) PrintCase(c);
  currentCase = &c;
  Run(c);
  RunThroughLoad(c);
  currentCase = nullptr;
  return 0;
}
