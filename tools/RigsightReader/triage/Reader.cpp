#include "triage/Reader.h"

#include <memory>
#include <set>

#include "input/Decode.h"
#include "input/TextUtil.h"
#include "triage/Rules.h"
#include "triage/SectionParsers.h"
#include "triage/Sections.h"

namespace rigsight_reader {

namespace {

// What a report of any size keeps of its notices and sections; more are counted.
constexpr std::size_t kMaxFailedTests = 256;
constexpr std::size_t kMaxSections = 4096;
// How much of a report's start is searched for its language: the DirectX
// part (UTF-16 doubles it), the task list and systeminfo, with room.
constexpr std::size_t kEvidenceBytes = std::size_t{1} << 20;

enum EncodingBits : unsigned { kAscii = 1, kUtf8 = 2, kCodePage = 4, kUtf16LE = 8, kUtf16BE = 16 };

class Analyzer {
public:
    Analyzer(const EncodingChoice& pages, RawSink* raw, Facts& facts)
        : facts_(facts), raw_(raw), oem_(*FindCodePage(pages.oemCodePage)), ansi_(*FindCodePage(pages.ansiCodePage)) {
        summary_.title = kDxDiagSectionName;
        summary_.firstLine = 1;
        parser_ = MakeParser(SectionId::DxDiag, 0, false);
    }

    void OnLine(const RawLine& line) {
        facts_.bytes += static_cast<std::int64_t>(line.consumed);
        std::int64_t number = facts_.lines + 1;
        if (line.terminated) ++facts_.lines;
        unsigned encoding = 0;
        std::string_view shown = Decode(line, kind_, encoding);
        std::string_view text = shown;
        // A NUL in 8-bit text is a damaged byte: the page shows it, the
        // reading skips it.
        if (line.encoding == LineEncoding::Bytes8 && line.nul) text = WithoutNuls(shown, clean_);
        Process(line, shown, text, number, encoding);
    }

    void Finish() {
        FlushPending();
        EndSection();
    }

private:
    struct Pending {
        std::string bytes;
        std::string shown;
        std::string text;
        RawLine line;
        std::int64_t number = 0;
        unsigned encoding = 0;
        std::size_t dashes = 0;
        const SectionTitle* title = nullptr;
    };

    std::string_view Decode(const RawLine& line, TextKind kind, unsigned& encoding) {
        if (line.encoding != LineEncoding::Bytes8) {
            encoding = line.encoding == LineEncoding::Utf16LE ? kUtf16LE : kUtf16BE;
            return DecodeLine(line, oem_, scratch_);
        }
        if (line.ascii || IsAscii(line.bytes)) {
            encoding = kAscii;
            return line.bytes;
        }
        if (kind == TextKind::TypedFile && IsValidUtf8(line.bytes)) {
            encoding = kUtf8;
            return line.bytes;
        }
        encoding = kCodePage;
        DecodeBytes(line.bytes, kind == TextKind::Oem ? oem_ : ansi_, scratch_);
        return scratch_;
    }

    void Keep(Pending& p, const RawLine& line, std::string_view shown, std::string_view text, std::int64_t number,
              unsigned encoding) {
        p.bytes.assign(line.bytes.data(), line.bytes.size());
        p.shown.assign(shown.data(), shown.size());
        p.text.assign(text.data(), text.size());
        p.line = line;
        p.line.bytes = p.bytes;
        p.number = number;
        p.encoding = encoding;
    }

    // Header lines wait until the three of a header are complete; anything
    // else lets them go on as ordinary lines of the current section. shown
    // is the line for the raw view, text the same without damaged bytes.
    void Process(const RawLine& line, std::string_view shown, std::string_view text, std::int64_t number,
                 unsigned encoding) {
        std::string_view trimmed = TrimRight(text);
        if (pendingCount_ == 0) {
            if (std::size_t dashes = SeparatorDashes(trimmed)) {
                Keep(pending_[0], line, shown, text, number, encoding);
                pending_[0].dashes = dashes;
                pendingCount_ = 1;
                return;
            }
            Content(line, shown, text, trimmed, encoding);
            return;
        }
        if (pendingCount_ == 1) {
            if (const SectionTitle* title = MatchTitle(trimmed, pending_[0].dashes)) {
                Keep(pending_[1], line, shown, text, number, encoding);
                pending_[1].title = title;
                pendingCount_ = 2;
                return;
            }
        } else if (SeparatorDashes(trimmed) == pending_[0].dashes) {
            pendingCount_ = 0;
            StartSection(*pending_[1].title, pending_[0].number);
            Header(pending_[0]);
            Header(pending_[1]);
            if (raw_ != nullptr) raw_->Line(line, shown, false);
            return;
        }
        FlushPending();
        Process(line, shown, text, number, encoding);
    }

    void Header(const Pending& p) {
        if (raw_ != nullptr) raw_->Line(p.line, p.shown, false);
    }

    void FlushPending() {
        int count = pendingCount_;
        pendingCount_ = 0;
        for (int i = 0; i < count; ++i) {
            Pending& p = pending_[i];
            p.line.bytes = p.bytes;
            Content(p.line, p.shown, p.text, TrimRight(p.text), p.encoding);
        }
    }

    void OpenRaw() {
        if (raw_ != nullptr && !rawOpen_) raw_->BeginSection(summary_.title, summary_.firstLine);
        rawOpen_ = true;
    }

    void Content(const RawLine& line, std::string_view shown, std::string_view text, std::string_view trimmed,
                 unsigned encoding) {
        OpenRaw();
        ++summary_.lines;
        encodings_ |= encoding;
        if (const FailureNotice* notice = MatchNotice(trimmed)) {
            facts_.isReport = true;
            bool own = notice->section == id_;
            // A notice comes once per test and run; more of them are counted, not kept.
            if (facts_.failedTests.size() < kMaxFailedTests) {
                facts_.failedTests.push_back(notice->test);
                facts_.failedSections.push_back(own ? summary_.title : TitleOf(notice->section));
            } else {
                ++facts_.failedTestsNotKept;
            }
            if (own) summary_.failed = true;
            if (raw_ != nullptr) raw_->Line(line, shown, true);
            return;
        }
        if (parser_->Wants(line)) parser_->Line(text);
        if (raw_ != nullptr) raw_->Line(line, shown, false);
    }

    static std::string EncodingName(unsigned bits, const CodePage& page) {
        unsigned nonAscii = bits & ~static_cast<unsigned>(kAscii);
        if (nonAscii == 0) return "ascii";
        if (nonAscii == kUtf8) return "utf-8";
        if (nonAscii == kUtf16LE) return "utf-16le";
        if (nonAscii == kUtf16BE) return "utf-16be";
        if (nonAscii == kCodePage) return "cp" + std::to_string(CodePageNumber(page));
        return "mixed";
    }

    void EndSection() {
        bool real = id_ != SectionId::DxDiag || summary_.lines > 0;
        if (!real) return;
        summary_.encoding = EncodingName(encodings_, kind_ == TextKind::Oem ? oem_ : ansi_);
        parser_->Finish(facts_, summary_);
        lastTitle_ = summary_.title;
        if (facts_.sections.size() < kMaxSections) facts_.sections.push_back(summary_);
        else ++facts_.sectionsNotKept;
        if (raw_ != nullptr && rawOpen_) raw_->EndSection(summary_);
        rawOpen_ = false;
        lastId_ = id_;
        lastBits_ = bits_;
    }

    void StartSection(const SectionTitle& title, std::int64_t number) {
        EndSection();
        facts_.isReport = true;
        if (!seen_.insert(&title).second) {
            NewRun();
            seen_.insert(&title);
        }
        if (!everSeen_.insert(&title).second && repeated_.insert(&title).second) ++facts_.repeatedSections;
        bool continues = title.id == SectionId::Bho && lastId_ == SectionId::Bho && lastBits_ == 64 &&
                         title.windowsBits == 32;
        id_ = title.id;
        bits_ = title.windowsBits;
        kind_ = TextKindOf(id_);
        parser_ = MakeParser(id_, bits_, continues);
        noticesAtSectionStart_ = facts_.failedTests.size();
        summary_ = SectionSummary();
        summary_.title = title.title;
        summary_.firstLine = number;
        encodings_ = 0;
        OpenRaw();
    }

    // A section that comes again starts the next run of the tool (appended to
    // the same report): what the earlier runs gave is dropped, but for the
    // notices in the section that just ended that belong to other tests (the
    // new run's "Dxdiag test failed!" follows the old run's last section).
    void NewRun() {
        Facts next;
        next.bytes = facts_.bytes;
        next.lines = facts_.lines;
        next.sections = std::move(facts_.sections);
        next.sectionsNotKept = facts_.sectionsNotKept;
        next.repeatedSections = facts_.repeatedSections;
        next.runs = facts_.runs + 1;
        next.isReport = true;
        for (std::size_t i = noticesAtSectionStart_; i < facts_.failedTests.size(); ++i) {
            if (facts_.failedSections[i] != lastTitle_) {
                next.failedTests.push_back(facts_.failedTests[i]);
                next.failedSections.push_back(facts_.failedSections[i]);
            }
        }
        facts_ = std::move(next);
        seen_.clear();
    }

    Facts& facts_;
    RawSink* raw_;
    const CodePage& oem_;
    const CodePage& ansi_;
    std::string scratch_;
    std::string clean_;
    SectionId id_ = SectionId::DxDiag;
    int bits_ = 0;
    TextKind kind_ = TextKind::Ansi;
    SectionId lastId_ = SectionId::DxDiag;
    int lastBits_ = 0;
    std::unique_ptr<SectionParser> parser_;
    SectionSummary summary_;
    unsigned encodings_ = 0;
    bool rawOpen_ = false;
    Pending pending_[2];
    int pendingCount_ = 0;
    std::set<const SectionTitle*> seen_;  // in this run
    std::set<const SectionTitle*> everSeen_, repeated_;
    std::size_t noticesAtSectionStart_ = 0;
    std::string lastTitle_;
};

}  // namespace

EncodingChoice ChooseCodePages(const ReadOptions& options, const LanguageEvidence& evidence) {
    EncodingChoice choice;
    int oem = 0, ansi = 0;
    const std::pair<const std::string*, PageSource> sources[] = {
        {&evidence.systemLocale, PageSource::SystemLocale},
        {&evidence.displayLanguage, PageSource::DxDiagLanguage},
        {&evidence.regionalSetting, PageSource::DxDiagRegionalSetting}};
    for (const auto& [tag, from] : sources) {
        if (!tag->empty() && CodePagesOfTag(*tag, oem, ansi) && FindCodePage(oem) != nullptr &&
            FindCodePage(ansi) != nullptr) {
            choice.oemCodePage = oem;
            choice.ansiCodePage = ansi;
            choice.oemFrom = choice.ansiFrom = from;
            choice.locale = *tag;
            break;
        }
    }
    if (options.oemCodePage != 0) {
        choice.oemCodePage = options.oemCodePage;
        choice.oemFrom = PageSource::Option;
        // The ANSI page goes with the console page that was given.
        choice.ansiCodePage = AnsiCodePageFor(options.oemCodePage);
        choice.ansiFrom = PageSource::Option;
    }
    if (options.ansiCodePage != 0) {
        choice.ansiCodePage = options.ansiCodePage;
        choice.ansiFrom = PageSource::Option;
    }
    if (choice.oemFrom == PageSource::Option && choice.ansiFrom == PageSource::Option) choice.locale.clear();
    return choice;
}

std::string ReportLanguageOf(const LanguageEvidence& evidence) {
    for (const std::string* tag : {&evidence.displayLanguage, &evidence.systemLocale, &evidence.regionalSetting}) {
        if (!tag->empty()) return tag->substr(0, tag->find('-'));
    }
    return std::string();
}

bool CheckOptions(const ReadOptions& options, std::string& message) {
    for (int page : {options.oemCodePage, options.ansiCodePage}) {
        if (page != 0 && FindCodePage(page) == nullptr) {
            message = "code page " + std::to_string(page) + " is not known (known: " + KnownCodePages() + ")";
            return false;
        }
    }
    return true;
}

Triage ReadReport(ByteSource& source, const ReadOptions& options, RawSink* raw) {
    Triage triage;
    PrefixSource prefixed(source, kEvidenceBytes);
    LanguageEvidence evidence = FindLanguageEvidence(prefixed.prefix());
    EncodingChoice pages = ChooseCodePages(options, evidence);
    Analyzer analyzer(pages, raw, triage.facts);
    LineSplitter splitter(prefixed);
    RawLine line;
    while (splitter.Next(line)) analyzer.OnLine(line);
    analyzer.Finish();
    triage.facts.encoding = pages;
    triage.facts.reportLanguage = ReportLanguageOf(evidence);
    triage.facts.displayLanguage = DisplayLanguageOf(evidence);
    if (!triage.facts.isReport) {
        triage.status = 2;
        return triage;
    }
    MatchHostsFile(triage.facts);
    triage.findings = ApplyRules(triage.facts, &triage.findingsNotKept);
    triage.status = 0;
    for (const Finding& f : triage.findings) {
        if (f.level == Level::Fail) triage.status = 1;
    }
    return triage;
}

}  // namespace rigsight_reader
