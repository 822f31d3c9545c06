#include "word_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <streambuf>

#include "lines.h"
#include "word_analysis.h"

namespace wordcode::tools {

namespace {

// A C stream's bytes as a std::istream reads them, for LineReader: standard
// input is read as any file is, in large reads, and a read error stays
// the stream's own (std::ferror).
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(std::FILE* file) : file_(file) {}

protected:
    int_type underflow() override {
        if (gptr() == egptr()) {
            const std::size_t got = std::fread(bytes_, 1, sizeof bytes_, file_);
            if (got == 0) {
                return traits_type::eof();
            }
            setg(bytes_, bytes_, bytes_ + got);
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    std::FILE* file_;
    char bytes_[1 << 16];
};

// Sorts the words added since sorted and folds every repeat.
void mergeNew(std::vector<std::string>& words, std::size_t sorted) {
    const auto middle = words.begin() + static_cast<std::ptrdiff_t>(sorted);
    std::sort(middle, words.end());
    std::inplace_merge(words.begin(), middle, words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
}

}  // namespace

LineKind kindOfLine(std::string_view line, bool tooLong) {
    if (tooLong || line.size() > kMaxWordBytes) {
        return LineKind::tooLong;
    }
    if (line.find('\0') != std::string_view::npos) {
        return LineKind::holdsNul;
    }
    if (line.empty()) {
        return LineKind::empty;
    }
    // Possessives and contractions are forms of words already in a list.
    return line.find('\'') != std::string_view::npos ? LineKind::apostrophe : LineKind::word;
}

void addWords(const std::vector<std::string>& lines, const WordCoder& coder,
              std::vector<std::string>& words, WordListCounts& counts) {
    mergeNew(words, 0);
    const std::size_t sorted = words.size();
    for (const std::string& line : lines) {
        ++counts.lines;
        switch (kindOfLine(line)) {
            case LineKind::word: words.push_back(keyOf(coder, line)); break;
            case LineKind::empty: ++counts.empty; break;
            case LineKind::apostrophe: ++counts.apostrophes; break;
            case LineKind::tooLong:
            case LineKind::holdsNul: ++counts.faulty; break;
        }
    }
    mergeNew(words, sorted);
}

std::string readWordList(const std::string& path, const WordCoder& coder,
                         std::vector<std::string>& words, WordListCounts& counts,
                         const SkippedLine& skipped) {
    // "-" is standard input, as for wordcode's other commands.
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::strerror(errno);
    }
    mergeNew(words, 0);
    std::size_t sorted = words.size();
    const std::size_t lineBefore = counts.lines;  // line numbers count from each file's start
    bool gotWord = false;
    // Lines end as wordcode's other commands end them: LineReader.
    FileBuffer buffer(file);
    std::istream in(&buffer);
    LineReader lines(in, kMaxWordBytes);
    std::string line;
    for (LineReader::Status status; (status = lines.next(line)) != LineReader::Status::End;) {
        ++counts.lines;
        const LineKind kind = kindOfLine(line, status == LineReader::Status::TooLong);
        if (kind == LineKind::tooLong || kind == LineKind::holdsNul) {
            ++counts.faulty;
            if (skipped) {
                skipped(counts.lines - lineBefore, kind == LineKind::tooLong
                                                       ? "longer than 4096 bytes; skipped"
                                                       : "holds a NUL byte; skipped");
            }
        } else if (kind == LineKind::empty) {
            ++counts.empty;
        } else if (kind == LineKind::apostrophe) {
            ++counts.apostrophes;
        } else {
            words.push_back(keyOf(coder, line));
            gotWord = true;
            // Folding repeats whenever the new words match the sorted ones
            // in number keeps the work linear and the memory within twice
            // the distinct words.
            if (words.size() - sorted > sorted + 4096) {
                mergeNew(words, sorted);
                sorted = words.size();
            }
        }
    }
    const int readError = std::ferror(file) != 0 ? errno : 0;
    if (file != stdin) {
        std::fclose(file);
    }
    if (readError != 0) {
        return std::string("read error: ") + std::strerror(readError);
    }
    mergeNew(words, sorted);
    if (!gotWord) {
        return "no words";
    }
    return {};
}

std::vector<std::string> uniqueNormalized(const WordCoder& coder,
                                          const std::vector<std::string>& words) {
    std::vector<std::string> normal;
    normal.reserve(words.size());
    for (const std::string& word : words) {
        normal.push_back(normalizedWord(coder, word));
    }
    std::sort(normal.begin(), normal.end());
    normal.erase(std::unique(normal.begin(), normal.end()), normal.end());
    return normal;
}

bool isHeldOut(const std::string& key, unsigned percent) {
    std::uint32_t hash = 2166136261U;  // FNV-1a
    for (const char c : key) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    return hash % 100 < percent;
}

}  // namespace wordcode::tools
