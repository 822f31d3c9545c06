// Counts the words of a list that come back exactly from their codes,
// reading its lines as wordcode does: a CRLF file's CR and a byte-order
// mark stay out of the words, where std::getline would keep them in.
#include <wordcode/wordcode.hpp>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: word_list_sample FILE\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "word_list_sample: cannot open %s\n", argv[1]);
        return 2;
    }
    const wordcode::Codec codec;
    wordcode::LineReader lines(file);
    std::string line;
    std::size_t words = 0;
    std::size_t exact = 0;
    for (;;) {
        const wordcode::LineReader::Status status = lines.next(line);
        if (status == wordcode::LineReader::Status::End) {
            break;
        }
        if (status == wordcode::LineReader::Status::TooLong) {
            std::fprintf(stderr, "%s:%zu: too long; skipped\n", argv[1], lines.lineNumber());
        } else if (!line.empty()) {  // a blank line is no word
            ++words;
            if (codec.exact(line)) {
                ++exact;
            }
        }
    }
    if (file.bad()) {
        std::fprintf(stderr, "word_list_sample: cannot read %s\n", argv[1]);
        return 2;
    }
    std::printf("%zu words, %zu exact\n", words, exact);
    return 0;
}
