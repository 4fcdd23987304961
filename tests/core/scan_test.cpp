/*
 * Runs ScanFolderOnOneThread against in-memory fakes and checks which rows come out, in which
 * order, with which text and size label, and how the scan ends. FakeEnumeration supplies the
 * directory entries, FakeSizes answers the size lookups and RecordingSink collects the rows. Most
 * tests go through Scan, which builds fresh fakes, runs one scan and copies what they recorded
 * into a ScanRun. Tests about failures, exceptions and stopping build the fakes themselves,
 * because they need the scan's outcome or the state left after a throw. The fakes refer to the
 * entries and sizes of the caller, which must outlive them.
 */
#include "core/scan.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

constexpr std::uint32_t kDir = kAttributeDirectory;
// These two bits do not decide what is listed: hidden.txt has both and still becomes a row, while
// the folder $WinREAgent has neither and is left out as a system folder.
constexpr std::uint32_t kHidden = 0x2;
constexpr std::uint32_t kSystem = 0x4;
constexpr std::uint32_t kArchive = 0x20;

constexpr std::u16string_view kFolder = u"D:\\dir";

// Joins with one backslash, exactly as the scan builds the path for a size lookup. The result is
// the key in Sizes, so a different spelling would find nothing and the row would get the label of
// size 0.
std::u16string InFolder(std::u16string_view name) {
  return std::u16string(kFolder) + u"\\" + std::u16string(name);
}

// Attributes default to 0, so an entry written with a name alone is a plain file, and a folder has
// to be given kDir.
struct Entry {
  std::u16string name;
  std::uint32_t attributes = 0;
};

// Hands out every name from one buffer that the next call overwrites, as the real one does. It
// can end in a failure instead of the end of the entries: at once, or after `failAfter` entries.
class FakeEnumeration : public DirectoryEnumeration {
 public:
  // The entries are kept by reference, so the vector has to live as long as the fake. With the
  // default failAfter no count of entries read reaches the failure point.
  explicit FakeEnumeration(const std::vector<Entry>& entries, std::size_t failAfter = SIZE_MAX,
                           std::uint32_t errorCode = 0)
      : entries_(entries), failAfter_(failAfter), errorCode_(errorCode) {}

  FindResult FindFirst(std::u16string_view pattern, DirectoryEntry& entry) override {
    pattern_ = pattern;
    // Set even when no entry follows, which is why opened() also looks at next_.
    started_ = true;
    return Next(entry);
  }
  FindResult FindNext(DirectoryEntry& entry) override {
    // FindNext is allowed only after a FindFirst that gave an entry and before FindClose. A call
    // outside that span marks the test as failed but still goes on to Next.
    if (!started_ || closes_ > 0 || next_ == 0) ADD_FAILURE() << "FindNext out of turn";
    return Next(entry);
  }
  void FindClose() override { ++closes_; }

  const std::u16string& pattern() const { return pattern_; }
  int closes() const { return closes_; }
  // A FindFirst that fails or finds nothing leaves no search open, so it takes at least one entry
  // handed out to count as opened. The close checks rest on this: one close if opened, none
  // otherwise.
  bool opened() const { return started_ && next_ > 0; }

 private:
  FindResult Next(DirectoryEntry& entry) {
    // Tested before the end of the entries, so that a failure can also take the place of the
    // normal end: with five entries and failAfter 5, the sixth call reports the error and not
    // kNoMoreEntries.
    if (next_ == failAfter_) return FindFailed(errorCode_);
    if (next_ == entries_.size()) return kNoMoreEntries;
    const Entry& e = entries_[next_++];
    current_ = e.name;
    // With the spare room given up, a longer name next time has to move the buffer. A scan that
    // kept the view from an earlier call would then hold a dangling one, so it must copy any name
    // it needs later.
    current_.shrink_to_fit();
    entry.name = current_;
    entry.attributes = e.attributes;
    return kFoundEntry;
  }

  const std::vector<Entry>& entries_;
  std::size_t failAfter_;
  std::uint32_t errorCode_;
  std::size_t next_ = 0;
  bool started_ = false;
  int closes_ = 0;
  std::u16string pattern_;
  std::u16string current_;
};

// Path -> the sizes its successive lookups report (the last one repeats); 0 for other paths.
using Sizes = std::map<std::u16string, std::vector<std::uint64_t>>;

class FakeSizes : public FileSizeLookup {
 public:
  // Keeps a reference to the sizes, so they must be a named object that outlives the fake. A
  // lookup of exactly the path throwFor throws.
  explicit FakeSizes(const Sizes& sizes, std::u16string throwFor = {})
      : sizes_(sizes), throwFor_(std::move(throwFor)) {}

  std::uint64_t QueryFileSize(std::u16string_view path) override {
    const std::u16string key(path);
    // Recorded before the possible throw, so asked() also shows the lookup that failed.
    asked_.push_back(key);
    if (key == throwFor_) throw std::runtime_error("size lookup failed");
    const auto found = sizes_.find(key);
    // The check for an empty list also protects the size() - 1 below, which would wrap around at
    // zero.
    if (found == sizes_.end() || found->second.empty()) return 0;
    // Counts the lookups per path. With the sizes 1024 and 2048, turn 0 gives 1024, turn 1 gives
    // 2048, and every later turn is held at index 1 and gives 2048 again.
    const std::size_t turn = askedBefore_[key]++;
    return found->second[std::min(turn, found->second.size() - 1)];
  }

  const std::vector<std::u16string>& asked() const { return asked_; }

 private:
  const Sizes& sizes_;
  std::u16string throwFor_;
  std::map<std::u16string, std::size_t> askedBefore_;
  std::vector<std::u16string> asked_;
};

using Row = std::pair<std::u16string, std::u16string>;  // line, size label

class RecordingSink : public RowSink {
 public:
  explicit RecordingSink(std::size_t throwAtRow = SIZE_MAX) : throwAtRow_(throwAtRow) {}

  void AddRow(std::u16string_view line, std::u16string_view sizeLabel) override {
    // Throws before the row is stored, so throwAtRow is also the number of rows kept: with 1, the
    // first row is recorded and the second call throws.
    if (rows_.size() == throwAtRow_) throw std::runtime_error("sink failed");
    rows_.emplace_back(line, sizeLabel);
  }

  const std::vector<Row>& rows() const { return rows_; }

 private:
  std::size_t throwAtRow_;
  std::vector<Row> rows_;
};

// Holds copies, because the fakes they come from are gone when Scan returns.
struct ScanRun {
  std::vector<Row> rows;
  std::vector<std::u16string> asked;
  std::u16string pattern;
  int closes = 0;

  std::vector<std::u16string> Lines() const {
    std::vector<std::u16string> lines;
    for (const Row& row : rows) lines.push_back(row.first);
    return lines;
  }
};

// Runs one scan without an observer and hands back all that the fakes saw. The check on closing
// below therefore applies to every test that uses this helper.
ScanRun Scan(const std::vector<Entry>& entries, const ScanOptions& options, const Sizes& sizes = {},
             std::u16string_view folder = kFolder) {
  FakeEnumeration enumeration(entries);
  FakeSizes lookup(sizes);
  RecordingSink sink;
  ScanFolderOnOneThread(folder, options, enumeration, lookup, sink);
  // Closed exactly when it was opened, whatever the scan listed.
  EXPECT_EQ(enumeration.closes(), enumeration.opened() ? 1 : 0);
  // The values fill ScanRun by position, so their order has to follow the order of its fields.
  return {sink.rows(), lookup.asked(), enumeration.pattern(), enumeration.closes()};
}

// Option bits for compact tables; everything else keeps the defaults of ScanOptions.
enum OptionBits : unsigned {
  // Has no bit of its own: files are listed whenever kFolders is missing, and the name only makes
  // the tables readable.
  kFiles = 0,
  kFolders = 1u << 0,
  kSystemFolders = 1u << 1,
  kNumbered = 1u << 2,
  kAnchor = 1u << 3,
  // Reversed against the option it controls: Options sets anchorWithoutExtension unless this bit
  // is given, so the plain kAnchor cuts the extension from the anchor text.
  kAnchorKeepsExtension = 1u << 4,
  kExclude = 1u << 5,
};

ScanOptions Options(unsigned bits, std::u16string prefix = {}, std::u16string suffix = {}) {
  ScanOptions options;
  options.listFolders = (bits & kFolders) != 0;
  options.includeSystemFolders = (bits & kSystemFolders) != 0;
  options.numbered = (bits & kNumbered) != 0;
  options.anchorForm = (bits & kAnchor) != 0;
  options.anchorWithoutExtension = (bits & kAnchorKeepsExtension) == 0;
  options.excludeExtensions = (bits & kExclude) != 0;
  options.prefix = std::move(prefix);
  options.suffix = std::move(suffix);
  return options;
}

// An empty list of lines means no filter at all, while a list with one empty line is a filter that
// matches names ending in a dot.
ScanOptions WithLines(unsigned bits, std::vector<std::u16string> extensionLines) {
  ScanOptions options = Options(bits);
  options.extensionLines = std::move(extensionLines);
  return options;
}

// Tests that do not set a separator get the default of ScanOptions, which shows up as the dot in
// "1.00 (KB)".
ScanOptions WithSeparator(unsigned bits, std::u16string decimalSeparator) {
  ScanOptions options = Options(bits);
  options.decimalSeparator = std::move(decimalSeparator);
  return options;
}

// A line is the number if asked for, then the prefix, the name or anchor, and the suffix. In the
// anchor form the prefix has to open the tag up to the quotation mark of its href; the scan adds
// the link, closes the quotation and the tag, and writes the anchor text and the end tag before
// the suffix.
TEST(ScanFolder, EntryLineForms) {
  const std::u16string kHref = u"<a href=\"";
  const struct {
    const char* name;
    ScanOptions options;
    Entry entry;
    std::u16string line;
  } cases[] = {
      {"plain file", Options(kFiles, u"[", u"]"), {u"a.txt"}, u"[a.txt]"},
      {"plain folder", Options(kFolders, u"[", u"]"), {u"docs", kDir}, u"[docs]"},
      {"numbered file, number before the prefix",
       Options(kFiles | kNumbered, u"[", u"]"),
       {u"a.txt"},
       u"1[a.txt]"},
      {"numbered folder", Options(kFolders | kNumbered, u"[", u"]"), {u"docs", kDir}, u"1[docs]"},
      {"anchor without extension",
       Options(kAnchor, kHref, u"<br>"),
       {u"report.pdf"},
       u"<a href=\"report.pdf\">report</a><br>"},
      {"anchor with extension",
       Options(kAnchor | kAnchorKeepsExtension, kHref, u"<br>"),
       {u"report.pdf"},
       u"<a href=\"report.pdf\">report.pdf</a><br>"},
      {"anchor drops the last extension only",
       Options(kAnchor, kHref),
       {u"archive.tar.gz"},
       u"<a href=\"archive.tar.gz\">archive.tar</a>"},
      {"anchor of a name without extension",
       Options(kAnchor, kHref),
       {u"README"},
       u"<a href=\"README\">README</a>"},
      {"anchor of a dot file is empty",
       Options(kAnchor, kHref),
       {u".gitignore"},
       u"<a href=\".gitignore\"></a>"},
      {"anchor of a name ending in a dot",
       Options(kAnchor, kHref),
       {u"name."},
       u"<a href=\"name.\">name</a>"},
      {"numbered turns the anchor off",
       Options(kNumbered | kAnchor, u"[", u"]"),
       {u"report.pdf"},
       u"1[report.pdf]"},
      // The default drops the extension; without the anchor form that must change nothing.
      {"without-extension alone changes nothing",
       Options(kFiles, u"[", u"]"),
       {u"report.pdf"},
       u"[report.pdf]"},
      {"folders never take the anchor form",
       Options(kFolders | kAnchor, u"[", u"]"),
       {u"docs.d", kDir},
       u"[docs.d]"},
      {"anchor text is cut before escaping",
       Options(kAnchor, kHref),
       {u"x.<b>"},
       u"<a href=\"x.&lt;b&gt;\">x</a>"},
      {"anchor with extension escapes both parts",
       Options(kAnchor | kAnchorKeepsExtension, kHref),
       {u"<q>.txt"},
       u"<a href=\"&lt;q&gt;.txt\">&lt;q&gt;.txt</a>"},
      {"prefix and suffix are never escaped",
       Options(kAnchor, u"<a t=\"<&>%#?\" href=\"", u"\"<>&%#?"),
       {u"a.txt"},
       u"<a t=\"<&>%#?\" href=\"a.txt\">a</a>\"<>&%#?"},
  };
  for (const auto& c : cases) {
    // The folder holds just the one entry, so the expected numbers are all 1, and a missing or
    // extra row fails as well as a wrong text.
    EXPECT_EQ(Scan({c.entry}, c.options).Lines(), std::vector<std::u16string>{c.line}) << c.name;
  }
}

// The link is a URL inside a quoted attribute: '%', '#' and '?' are percent-encoded, then the four
// characters with a meaning in HTML become entities. The anchor text takes the entities only.
TEST(ScanFolder, AnchorEscapesEachSpecialCharacter) {
  // What escaping adds must not be escaped again: C# becomes C%23 in the link and not C%2523, and
  // R&D becomes R&amp;D once.
  const std::u16string kHref = u"<a href=\"";
  const struct {
    const char* name;
    std::u16string file;
    std::u16string withoutExtension;  // the line with the anchor text cut before the extension
    std::u16string withExtension;     // the line with the whole name as anchor text
  } cases[] = {
      {"percent", u"50%.txt", u"<a href=\"50%25.txt\">50%</a>",
       u"<a href=\"50%25.txt\">50%.txt</a>"},
      {"number sign", u"C#.txt", u"<a href=\"C%23.txt\">C#</a>",
       u"<a href=\"C%23.txt\">C#.txt</a>"},
      {"question mark", u"why?.txt", u"<a href=\"why%3F.txt\">why?</a>",
       u"<a href=\"why%3F.txt\">why?.txt</a>"},
      {"ampersand", u"R&D.txt", u"<a href=\"R&amp;D.txt\">R&amp;D</a>",
       u"<a href=\"R&amp;D.txt\">R&amp;D.txt</a>"},
      {"quotation mark", u"say \"hi\".txt",
       u"<a href=\"say &quot;hi&quot;.txt\">say &quot;hi&quot;</a>",
       u"<a href=\"say &quot;hi&quot;.txt\">say &quot;hi&quot;.txt</a>"},
      {"less-than sign", u"a<b.txt", u"<a href=\"a&lt;b.txt\">a&lt;b</a>",
       u"<a href=\"a&lt;b.txt\">a&lt;b.txt</a>"},
      {"greater-than sign", u"a>b.txt", u"<a href=\"a&gt;b.txt\">a&gt;b</a>",
       u"<a href=\"a&gt;b.txt\">a&gt;b.txt</a>"},
      // A name that already looks escaped is a name like any other: its '&' and '%' are escaped.
      {"entity in the name", u"a&lt;b.txt", u"<a href=\"a&amp;lt;b.txt\">a&amp;lt;b</a>",
       u"<a href=\"a&amp;lt;b.txt\">a&amp;lt;b.txt</a>"},
      {"percent code in the name", u"%23.txt", u"<a href=\"%2523.txt\">%23</a>",
       u"<a href=\"%2523.txt\">%23.txt</a>"},
      {"in the extension", u"x.#?%&", u"<a href=\"x.%23%3F%25&amp;\">x</a>",
       u"<a href=\"x.%23%3F%25&amp;\">x.#?%&amp;</a>"},
      {"all of them", u"%#?&\"<>.&\"<>?#%",
       u"<a href=\"%25%23%3F&amp;&quot;&lt;&gt;.&amp;&quot;&lt;&gt;%3F%23%25\">"
       u"%#?&amp;&quot;&lt;&gt;</a>",
       u"<a href=\"%25%23%3F&amp;&quot;&lt;&gt;.&amp;&quot;&lt;&gt;%3F%23%25\">"
       u"%#?&amp;&quot;&lt;&gt;.&amp;&quot;&lt;&gt;?#%</a>"},
      {"nothing special", u"Zażółć 🐢 (1)+[2]=;,'.txt",
       u"<a href=\"Zażółć 🐢 (1)+[2]=;,'.txt\">Zażółć 🐢 (1)+[2]=;,'</a>",
       u"<a href=\"Zażółć 🐢 (1)+[2]=;,'.txt\">Zażółć 🐢 (1)+[2]=;,'.txt</a>"},
  };
  // Each name is scanned twice. The link holds the full name both times; only the anchor text
  // differs, which shows that cutting the extension never touches the link.
  for (const auto& c : cases) {
    EXPECT_EQ(Scan({{c.file}}, Options(kAnchor, kHref)).Lines(),
              std::vector<std::u16string>{c.withoutExtension})
        << c.name << ", without extension";
    EXPECT_EQ(Scan({{c.file}}, Options(kAnchor | kAnchorKeepsExtension, kHref)).Lines(),
              std::vector<std::u16string>{c.withExtension})
        << c.name << ", with extension";
  }
}

// Only the anchor form escapes: plain, numbered and folder lines keep the name as it is.
TEST(ScanFolder, OtherLinesAreNeverEscaped) {
  // Holds every character that the anchor form would change, so any escaping in the other forms
  // shows. Several cases set kAnchor too, to prove that numbering and folder mode override it.
  const std::u16string kName = u"%#?&\"<>.txt";
  const struct {
    const char* name;
    ScanOptions options;
    Entry entry;
    std::u16string line;
  } cases[] = {
      {"plain file", Options(kFiles, u"[", u"]"), {kName}, u"[" + kName + u"]"},
      {"numbered file", Options(kNumbered | kAnchor), {kName}, u"1" + kName},
      {"folder", Options(kFolders | kAnchor), {kName, kDir}, kName},
      {"numbered folder", Options(kFolders | kNumbered | kAnchor), {kName, kDir}, u"1" + kName},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scan({c.entry}, c.options).Lines(), std::vector<std::u16string>{c.line}) << c.name;
  }
}

// Unsorted on purpose: rows must come in this order.
const std::vector<Entry> kMixedFolder = {
    {u".", kDir},
    {u"..", kDir},
    {u"zeta.txt", kArchive},
    {u"$Recycle.Bin", kDir | kHidden | kSystem},
    {u"Desktop.INI", kHidden | kSystem | kArchive},
    {u"recycler", kDir | kHidden | kSystem},
    {u"alpha.doc"},
    {u"System Volume Information", kDir | kHidden | kSystem},
    {u"Recovery", kDir | kHidden | kSystem},
    {u"desktop.ini", kDir},
    {u"$WinREAgent", kDir},
    {u".hidden", kDir | kHidden},
    {u"$RECYCLE.BIN.old", kDir},
    {u"RECYCLERS", kDir},
    {u"desktop.ini.bak", kHidden},
    {u"Docs", kDir},
    {u"hidden.txt", kHidden | kSystem},
};

// The entries "." and ".." are left out in both modes. A file named desktop.ini is dropped in any
// ASCII case, but a folder of that name is listed, and so is desktop.ini.bak, since the whole name
// is compared.
TEST(ScanFolder, WhichEntriesBecomeRows) {
  using Lines = std::vector<std::u16string>;
  const Lines files = {u"zeta.txt", u"alpha.doc", u"desktop.ini.bak", u"hidden.txt"};
  // $RECYCLE.BIN.old and RECYCLERS stay because a system folder is recognised by its full name,
  // not by how it begins. Recovery stays too, although its attributes are those of the real system
  // folders.
  const Lines folders = {u"Recovery",         u"desktop.ini", u".hidden",
                         u"$RECYCLE.BIN.old", u"RECYCLERS",   u"Docs"};
  const struct {
    const char* name;
    ScanOptions options;
    Lines lines;
  } cases[] = {
      {"files, without desktop.ini and folders", Options(kFiles), files},
      {"files ignore the system folder switch", Options(kSystemFolders), files},
      {"files numbered by listed rows only",
       Options(kNumbered),
       {u"1zeta.txt", u"2alpha.doc", u"3desktop.ini.bak", u"4hidden.txt"}},
      {"folders, without system folders", Options(kFolders), folders},
      {"folders numbered by listed rows only",
       Options(kFolders | kNumbered),
       {u"1Recovery", u"2desktop.ini", u"3.hidden", u"4$RECYCLE.BIN.old", u"5RECYCLERS", u"6Docs"}},
      {"folders with system folders",
       Options(kFolders | kSystemFolders),
       {u"$Recycle.Bin", u"recycler", u"System Volume Information", u"Recovery", u"desktop.ini",
        u"$WinREAgent", u".hidden", u"$RECYCLE.BIN.old", u"RECYCLERS", u"Docs"}},
      {"folders ignore the extension filter", WithLines(kFolders, {u"txt"}), folders},
      {"folders ignore exclusion", WithLines(kFolders | kExclude, {u"old"}), folders},
  };
  for (const auto& c : cases) EXPECT_EQ(Scan(kMixedFolder, c.options).Lines(), c.lines) << c.name;
}

// The entries have no hidden or system bit, so the name alone has to hide them. Case rules that
// depend on the language could turn U+0130 into a plain i and hide a folder that the user made.
TEST(ScanFolder, SystemFolderNamesInAnyAsciiCase) {
  const std::vector<Entry> entries = {
      {u"$RECYCLE.BIN", kDir},
      {u"$recycle.bin", kDir},
      {u"RECYCLER", kDir},
      {u"ReCyClEr", kDir},
      {u"SYSTEM VOLUME INFORMATION", kDir},
      {u"system volume information", kDir},
      {u"$WINREAGENT", kDir},
      {u"$winreagent", kDir},
      // Only ASCII letters fold, so these are other names.
      {u"RECYCL\u00c9R", kDir},
      {u"$W\u0130NREAGENT", kDir},
  };
  EXPECT_EQ(Scan(entries, Options(kFolders)).Lines(),
            (std::vector<std::u16string>{u"RECYCL\u00c9R", u"$W\u0130NREAGENT"}));
}

// The extension is what follows the last dot: "gz" for archive.tar.gz, and empty for "name.".
// README has no dot and so no extension, which is not the same as an empty one: the empty line
// does not match it. When including, each matching line gives a row; when excluding, one match
// drops the file, and any other file is listed once.
TEST(ScanFolder, ExtensionFilter) {
  const std::u16string kOw = u"x.\u00f3w";
  const std::vector<Entry> entries = {
      {u".", kDir}, {u"..", kDir}, {u"a.txt"}, {u"c.doc"},          {u"B.TxT"},
      {u"README"},  {u"name."},    {kOw},      {u"archive.tar.gz"}, {u"folder.txt", kDir},
  };
  using Lines = std::vector<std::u16string>;
  // The folder folder.txt is missing here because file mode skips it before the filter is asked,
  // whatever its name ends in.
  const Lines all = {u"a.txt", u"c.doc", u"B.TxT", u"README", u"name.", kOw, u"archive.tar.gz"};
  const struct {
    const char* name;
    unsigned mode;
    Lines extensionLines;
    Lines lines;
  } cases[] = {
      {"no lines, inclusion", kFiles, {}, all},
      {"no lines, exclusion", kExclude, {}, all},
      {"case-blind", kFiles, {u"TXT"}, {u"a.txt", u"B.TxT"}},
      {"typed dot never matches", kFiles, {u".txt"}, {}},
      {"trailing blank is kept", kFiles, {u"txt "}, {}},
      {"leading blank is kept", kFiles, {u" txt"}, {}},
      {"empty line matches a trailing dot only", kFiles, {u""}, {u"name."}},
      {"last extension only", kFiles, {u"tar.gz"}, {}},
      {"last extension matches", kFiles, {u"gz"}, {u"archive.tar.gz"}},
      {"non-ASCII letters are not folded", kFiles, {u"\u00d3W"}, {}},
      {"ASCII folded beside non-ASCII", kFiles, {u"\u00f3W"}, {kOw}},
      {"several lines keep the folder's order",
       kFiles,
       {u"doc", u"txt"},
       {u"a.txt", u"c.doc", u"B.TxT"}},
      {"a file is listed once per matching line",
       kFiles,
       {u"txt", u"TXT"},
       {u"a.txt", u"a.txt", u"B.TxT", u"B.TxT"}},
      {"exclusion", kExclude, {u"TXT"}, {u"c.doc", u"README", u"name.", kOw, u"archive.tar.gz"}},
      {"exclusion, several lines",
       kExclude,
       {u"txt", u"doc"},
       {u"README", u"name.", kOw, u"archive.tar.gz"}},
      {"exclusion, repeated line lists the rest once",
       kExclude,
       {u"txt", u"Txt"},
       {u"c.doc", u"README", u"name.", kOw, u"archive.tar.gz"}},
      {"exclusion, typed dot leaves out nothing", kExclude, {u".txt"}, all},
      {"exclusion, empty line leaves out a trailing dot",
       kExclude,
       {u""},
       {u"a.txt", u"c.doc", u"B.TxT", u"README", kOw, u"archive.tar.gz"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scan(entries, WithLines(c.mode, c.extensionLines)).Lines(), c.lines) << c.name;
  }
}

// The number belongs to the file and not to the row: both copies of a.txt carry 1. A file that the
// filter rejects still uses up its number, so b.doc takes 2 and c.txt gets 3. This differs from
// desktop.ini and folders, which are skipped without being counted.
TEST(ScanFolder, FileListedTwiceKeepsItsNumberAndIsLookedUpTwice) {
  const std::vector<Entry> entries = {{u"a.txt"}, {u"b.doc"}, {u"c.txt"}};
  // a.txt grows between the two lookups, so each copy shows its own label.
  const Sizes sizes = {{InFolder(u"a.txt"), {1024, 2048}}, {InFolder(u"c.txt"), {512}}};
  const ScanRun run = Scan(entries, WithLines(kNumbered, {u"txt", u"TXT"}), sizes);
  EXPECT_EQ(run.rows, (std::vector<Row>{{u"1a.txt", u"1.00 (KB)"},
                                        {u"1a.txt", u"2.00 (KB)"},
                                        {u"3c.txt", u"512 (B)"},
                                        {u"3c.txt", u"512 (B)"}}));
  // There is one lookup for each row, with the repeats next to each other, and none for b.doc,
  // which gives no row.
  EXPECT_EQ(run.asked, (std::vector<std::u16string>{InFolder(u"a.txt"), InFolder(u"a.txt"),
                                                    InFolder(u"c.txt"), InFolder(u"c.txt")}));
}

TEST(ScanFolder, FileRowsCarryTheLabelOfTheirOwnSize) {
  const std::vector<Entry> entries = {
      {u".", kDir},  {u"..", kDir}, {u"big.iso"},   {u"sub", kDir},
      {u"half.bin"}, {u"tiny"},     {u"empty.txt"}, {u"unknown.txt"},
  };
  // 3221225472 is 3 times 1024 cubed and gives 3,00 (GB); 1536 / 1024 gives 1,50 (KB); 512 stays
  // in bytes without decimals. Size 0 gives N\A, as does unknown.txt, for which the fake also
  // answers 0. The size of "sub" must stay unused.
  const Sizes sizes = {{InFolder(u"big.iso"), {3221225472}},
                       {InFolder(u"half.bin"), {1536}},
                       {InFolder(u"tiny"), {512}},
                       {InFolder(u"empty.txt"), {0}},
                       {InFolder(u"sub"), {4096}}};
  const ScanRun run = Scan(entries, WithSeparator(kFiles, u","), sizes);
  EXPECT_EQ(run.rows, (std::vector<Row>{{u"big.iso", u"3,00 (GB)"},
                                        {u"half.bin", u"1,50 (KB)"},
                                        {u"tiny", u"512 (B)"},
                                        {u"empty.txt", u"N\\A"},
                                        {u"unknown.txt", u"N\\A"}}));
  // The order of the lookups follows the rows, and the folder "sub" is not among them.
  EXPECT_EQ(run.asked, (std::vector<std::u16string>{InFolder(u"big.iso"), InFolder(u"half.bin"),
                                                    InFolder(u"tiny"), InFolder(u"empty.txt"),
                                                    InFolder(u"unknown.txt")}));
}

TEST(ScanFolder, FolderRowsHaveNoSizeAndNoLookup) {
  const std::vector<Entry> entries = {
      {u".", kDir}, {u"..", kDir}, {u"sub", kDir}, {u"a.txt"}, {u"other", kDir | kHidden}};
  // The folders are given sizes on purpose: a lookup made by mistake would show as a label such as
  // 4,00 (KB) instead of N\A.
  const Sizes sizes = {{InFolder(u"sub"), {4096}}, {InFolder(u"other"), {1536}}};
  const ScanRun run = Scan(entries, WithSeparator(kFolders, u","), sizes);
  EXPECT_EQ(run.rows, (std::vector<Row>{{u"sub", u"N\\A"}, {u"other", u"N\\A"}}));
  EXPECT_EQ(run.asked, std::vector<std::u16string>{});
}

TEST(ScanFolder, FolderPathIsUsedAsGiven) {
  const struct {
    const char* name;
    std::u16string folder;
    std::u16string pattern;
    std::u16string filePath;
  } cases[] = {
      {"folder", u"D:\\Data\\dir", u"D:\\Data\\dir\\*.*", u"D:\\Data\\dir\\a.txt"},
      {"drive root keeps its backslash", u"C:\\", u"C:\\\\*.*", u"C:\\\\a.txt"},
      {"share", u"\\\\server\\share", u"\\\\server\\share\\*.*", u"\\\\server\\share\\a.txt"},
      {"trailing blank", u"D:\\dir ", u"D:\\dir \\*.*", u"D:\\dir \\a.txt"},
  };
  for (const auto& c : cases) {
    const ScanRun run = Scan({{u"a.txt"}}, Options(kFiles), {}, c.folder);
    EXPECT_EQ(run.pattern, c.pattern) << c.name;
    EXPECT_EQ(run.asked, std::vector<std::u16string>{c.filePath}) << c.name;
  }
}

// The pattern shows that FindFirst was called. It found no entry, so there is no open search, and
// a call to FindClose would be wrong.
TEST(ScanFolder, NothingToReadListsNothingAndClosesNothing) {
  const ScanRun run = Scan({}, Options(kFolders | kSystemFolders));
  EXPECT_EQ(run.rows, std::vector<Row>{});
  EXPECT_EQ(run.pattern, u"D:\\dir\\*.*");
  EXPECT_EQ(run.closes, 0);
}

// The "." entry gives no row, so the rows are a.txt, b.txt and c.txt. A sink that throws at row 1
// keeps only a.txt; a lookup that throws for c.txt comes before its AddRow and leaves two rows.
TEST(ScanFolder, ClosesOnceOnEveryWayOut) {
  const std::vector<Entry> entries = {{u".", kDir}, {u"a.txt"}, {u"b.txt"}, {u"c.txt"}};
  const struct {
    const char* name;
    std::size_t sinkThrowsAtRow;
    std::u16string lookupThrowsFor;
    std::size_t rowsAdded;
  } cases[] = {
      {"normal end", SIZE_MAX, u"", 3},
      {"sink throws", 1, u"", 1},
      {"size lookup throws", SIZE_MAX, InFolder(u"c.txt"), 2},
  };
  for (const auto& c : cases) {
    const Sizes sizes;
    FakeEnumeration enumeration(entries);
    FakeSizes lookup(sizes, c.lookupThrowsFor);
    RecordingSink sink(c.sinkThrowsAtRow);
    const auto scan = [&] {
      ScanFolderOnOneThread(kFolder, Options(kFiles), enumeration, lookup, sink);
    };
    // A case that sets neither kind of throw is the normal end. In the other two the exception has
    // to reach the caller after the search is closed.
    if (c.sinkThrowsAtRow != SIZE_MAX || !c.lookupThrowsFor.empty()) {
      EXPECT_THROW(scan(), std::runtime_error) << c.name;
    } else {
      EXPECT_NO_THROW(scan()) << c.name;
    }
    EXPECT_EQ(enumeration.closes(), 1) << c.name;
    EXPECT_EQ(sink.rows().size(), c.rowsAdded) << c.name;
  }
}

// Stops the scan once `stopAt` entries are read and remembers every count it was shown.
class StoppingObserver : public ScanObserver {
 public:
  explicit StoppingObserver(std::uint64_t stopAt) : stopAt_(stopAt) {}
  bool Continue(std::uint64_t entriesRead) override {
    // Noted before the answer is given, so the count that stops the scan is in the list too: with
    // stopAt 4 it holds 1, 2, 3 and 4.
    seen_.push_back(entriesRead);
    return entriesRead < stopAt_;
  }
  const std::vector<std::uint64_t>& seen() const { return seen_; }

 private:
  std::uint64_t stopAt_;
  std::vector<std::uint64_t> seen_;
};

// How the scan ends: the end of the entries (a folder without any included) is a complete
// listing; a failure of the enumeration, at once or part-way, is reported with its code and keeps
// the rows read before it; the observer may stop the scan between two entries.
TEST(ScanFolder, EndsCompleteFailedOrStoppedAndKeepsTheRowsReadUntilThen) {
  const std::vector<Entry> entries = {
      {u".", kDir}, {u"..", kDir}, {u"a.txt"}, {u"b.txt"}, {u"c.txt"}};
  const Sizes sizes = {
      {InFolder(u"a.txt"), {1}}, {InFolder(u"b.txt"), {2}}, {InFolder(u"c.txt"), {3}}};
  // The three sizes differ, so a label attached to the wrong row would be noticed.
  const std::vector<Row> all = {{u"a.txt", u"1 (B)"}, {u"b.txt", u"2 (B)"}, {u"c.txt", u"3 (B)"}};
  constexpr std::uint64_t kNever = UINT64_MAX;
  const struct {
    const char* name;
    std::vector<Entry> entries;
    // Counts the entries handed out, "." and ".." included: 3 lets through those two and a.txt,
    // which makes one row.
    std::size_t failAfter;
    std::uint32_t errorCode;
    std::uint64_t stopAt;
    ScanEnd end;
    std::uint32_t reportedCode;
    // Counts every entry read and not the rows, so a full read gives 5 for three rows.
    std::uint64_t entriesRead;
    std::vector<Row> rows;
  } cases[] = {
      {"every entry read", entries, SIZE_MAX, 0, kNever, ScanEnd::kComplete, 0, 5, all},
      {"no entry at all", {}, SIZE_MAX, 0, kNever, ScanEnd::kComplete, 0, 0, {}},
      {"FindFirst fails", entries, 0, 5, kNever, ScanEnd::kFailed, 5, 0, {}},
      {"FindNext fails part-way", entries, 3, 59, kNever, ScanEnd::kFailed, 59, 3, {all[0]}},
      {"FindNext fails at the last entry", entries, 5, 64, kNever, ScanEnd::kFailed, 64, 5, all},
      {"stopped part-way", entries, SIZE_MAX, 0, 4, ScanEnd::kStopped, 0, 4, {all[0], all[1]}},
      {"stopped after the last entry", entries, SIZE_MAX, 0, 5, ScanEnd::kStopped, 0, 5, all},
      {"a failure after the stop is not read",
       entries,
       4,
       5,
       4,
       ScanEnd::kStopped,
       0,
       4,
       {all[0], all[1]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnumeration enumeration(c.entries, c.failAfter, c.errorCode);
    FakeSizes lookup(sizes);
    RecordingSink sink;
    StoppingObserver observer(c.stopAt);
    const ScanOutcome outcome =
        ScanFolderOnOneThread(kFolder, Options(kFiles), enumeration, lookup, sink, &observer);
    EXPECT_EQ(outcome.end, c.end);
    // The code is 0 unless the scan failed. In the last case the stop comes after the fourth
    // entry, before the call that would have failed with code 5, so neither the failure nor its
    // code is reported.
    EXPECT_EQ(outcome.errorCode, c.reportedCode);
    EXPECT_EQ(outcome.entriesRead, c.entriesRead);
    EXPECT_EQ(sink.rows(), c.rows) << "each row read before the end keeps its own label";
    EXPECT_EQ(enumeration.closes(), enumeration.opened() ? 1 : 0);
    // Shown once after every entry read, with the count so far.
    std::vector<std::uint64_t> counts;
    // If FindFirst fails or finds nothing, the list stays empty: the observer is not asked before
    // the first entry.
    for (std::uint64_t n = 1; n <= c.entriesRead; ++n) counts.push_back(n);
    EXPECT_EQ(observer.seen(), counts);
  }
}

TEST(ScanFolder, RunsWithoutAnObserver) {
  const std::vector<Entry> entries = {{u"a.txt"}, {u"b.txt"}};
  const Sizes sizes;
  // Gives a.txt and then fails with code 21, so b.txt is never read and the row made before the
  // failure must remain.
  FakeEnumeration enumeration(entries, 1, 21);
  FakeSizes lookup(sizes);
  RecordingSink sink;
  const ScanOutcome outcome =
      ScanFolderOnOneThread(kFolder, Options(kFiles), enumeration, lookup, sink);
  EXPECT_EQ(outcome.end, ScanEnd::kFailed);
  EXPECT_EQ(outcome.errorCode, 21u);
  EXPECT_EQ(sink.rows(), (std::vector<Row>{{u"a.txt", u"N\\A"}}));
}

}  // namespace
}  // namespace spisator::core
