#include "core/scan.h"

#include "core/scope_exit.h"
#include "core/size_label.h"
#include "core/text.h"

namespace spisator::core {

namespace {

// LowerCase(text) == lowerTarget without building the folded copy; runs once or more per entry.
bool EqualsIgnoringAsciiCase(std::u16string_view text, std::u16string_view lowerTarget) {
  if (text.size() != lowerTarget.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerCaseUnit(text[i]) != lowerTarget[i]) return false;
  }
  return true;
}

bool IsHiddenSystemFolder(std::u16string_view name) {
  // With ASCII-only folding, upper-case and lower-case comparisons pick the same names.
  return EqualsIgnoringAsciiCase(name, u"$recycle.bin") ||
         EqualsIgnoringAsciiCase(name, u"recycler") ||
         EqualsIgnoringAsciiCase(name, u"system volume information") ||
         EqualsIgnoringAsciiCase(name, u"$winreagent");
}

// One character as HTML text or inside a quoted attribute: the four with a meaning there become
// entities, every other one stays.
void AppendHtmlUnit(std::u16string& out, char16_t unit) {
  switch (unit) {
    case u'&':
      out += u"&amp;";
      break;
    case u'"':
      out += u"&quot;";
      break;
    case u'<':
      out += u"&lt;";
      break;
    case u'>':
      out += u"&gt;";
      break;
    default:
      out.push_back(unit);
      break;
  }
}

// The anchor text: the name as HTML text.
void AppendAnchorText(std::u16string& out, std::u16string_view text) {
  for (char16_t unit : text) AppendHtmlUnit(out, unit);
}

// The link: the name as a relative URL inside a quoted attribute. '%', '#' and '?' would start an
// escape, a fragment or a query, so they are percent-encoded; the result is then written as HTML.
// The percent codes hold no character that HTML escapes, so both steps happen in one pass.
void AppendAnchorLink(std::u16string& out, std::u16string_view name) {
  for (char16_t unit : name) {
    switch (unit) {
      case u'%':
        out += u"%25";
        break;
      case u'#':
        out += u"%23";
        break;
      case u'?':
        out += u"%3F";
        break;
      default:
        AppendHtmlUnit(out, unit);
        break;
    }
  }
}

// The one-thread scan: each file's size is looked up as its row is added.
class LookupNow final : public EntryRowTarget {
 public:
  LookupNow(const ScanOptions& options, FileSizeLookup& sizes, RowSink& sink)
      : options_(options), sizes_(sizes), sink_(sink) {}
  void AddFolderRow(std::u16string_view line) override { sink_.AddRow(line, kNoSizeLabel); }
  void AddFileRow(std::u16string_view line, std::u16string_view path) override {
    sink_.AddRow(line, FormatSizeLabel(sizes_.QueryFileSize(path), options_.decimalSeparator));
  }

 private:
  const ScanOptions& options_;
  FileSizeLookup& sizes_;
  RowSink& sink_;
};

}  // namespace

EntryRows::EntryRows(std::u16string_view folderPath, const ScanOptions& options)
    : options_(options), path_(folderPath) {
  path_ += u'\\';
  folderLength_ = path_.size();
  // Folded once here; the comparison per file is then against ready text.
  lowerFilters_.reserve(options.extensionLines.size());
  for (const std::u16string& line : options.extensionLines) {
    lowerFilters_.push_back(LowerCase(u"." + line));
  }
}

void EntryRows::Visit(std::u16string_view name, std::uint32_t attributes, EntryRowTarget& target) {
  path_.resize(folderLength_);
  path_ += name;
  ComposeBasicLine(name);

  const bool isFolder = (attributes & kAttributeDirectory) != 0;
  if (!isFolder && !options_.listFolders && !EqualsIgnoringAsciiCase(name, u"desktop.ini")) {
    VisitFile(name, target);
  } else if (isFolder) {
    VisitFolder(name, target);
  }
}

void EntryRows::ComposeBasicLine(std::u16string_view name) {
  line_.clear();
  if (options_.numbered) line_ += IntToText(counter_);
  line_ += options_.prefix;
  line_ += name;
  line_ += options_.suffix;
}

void EntryRows::VisitFile(std::u16string_view name, EntryRowTarget& target) {
  const std::u16string extension = ExtractFileExt(name);
  if (!options_.numbered && options_.anchorForm) {
    const std::u16string_view anchorText =
        options_.anchorWithoutExtension ? name.substr(0, name.size() - extension.size()) : name;
    line_.clear();
    line_ += options_.prefix;
    AppendAnchorLink(line_, name);
    line_ += u"\">";
    AppendAnchorText(line_, anchorText);
    line_ += u"</a>";
    line_ += options_.suffix;
  }

  if (lowerFilters_.empty()) {
    AddFileRow(target);
    return;
  }
  const std::u16string lowerExtension = LowerCase(extension);
  bool excluded = false;
  // Every line is tried: in inclusion mode a file is listed once per line that names it.
  for (const std::u16string& filter : lowerFilters_) {
    if (filter != lowerExtension) continue;
    if (options_.excludeExtensions) {
      excluded = true;
    } else {
      AddFileRow(target);
    }
  }
  if (options_.excludeExtensions && !excluded) AddFileRow(target);
}

void EntryRows::VisitFolder(std::u16string_view name, EntryRowTarget& target) {
  if (!options_.listFolders) return;
  if (name == u"." || name == u"..") return;
  if (!options_.includeSystemFolders && IsHiddenSystemFolder(name)) return;
  target.AddFolderRow(line_);
  ++counter_;
}

void EntryRows::AddFileRow(EntryRowTarget& target) {
  // Each copy of a file's row is looked up again: the file may change between two copies.
  target.AddFileRow(line_, path_);
  ++counter_;
}

ScanOutcome EnumerateEntries(std::u16string_view folderPath, DirectoryEnumeration& enumeration,
                             EntryRows& rows, EntryRowTarget& target, ScanObserver* observer) {
  // The folder is used as given: a root "C:\" yields "C:\\*.*", which the system accepts.
  std::u16string pattern(folderPath);
  pattern += u"\\*.*";
  DirectoryEntry entry;
  ScanOutcome outcome;
  FindResult step = enumeration.FindFirst(pattern, entry);
  if (step.status != FindStatus::kEntry) {
    if (step.status == FindStatus::kFailed) outcome = {ScanEnd::kFailed, step.errorCode, 0};
    return outcome;
  }

  const ScopeExit closer([&enumeration] { enumeration.FindClose(); });
  do {
    rows.Visit(entry.name, entry.attributes, target);
    ++outcome.entriesRead;
    if (observer != nullptr && !observer->Continue(outcome.entriesRead)) {
      outcome.end = ScanEnd::kStopped;
      return outcome;
    }
    step = enumeration.FindNext(entry);
  } while (step.status == FindStatus::kEntry);
  if (step.status == FindStatus::kFailed) {
    outcome.end = ScanEnd::kFailed;
    outcome.errorCode = step.errorCode;
  }
  return outcome;
}

ScanOutcome ScanFolderOnOneThread(std::u16string_view folderPath, const ScanOptions& options,
                                  DirectoryEnumeration& enumeration, FileSizeLookup& sizes,
                                  RowSink& sink, ScanObserver* observer) {
  EntryRows rows(folderPath, options);
  LookupNow target(options, sizes, sink);
  return EnumerateEntries(folderPath, enumeration, rows, target, observer);
}

}  // namespace spisator::core
