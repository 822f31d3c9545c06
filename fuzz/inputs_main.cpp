// A main for a fuzz target where libFuzzer is not at hand (a static build
// for an emulator, say): runs the target on each file named, then on
// random inputs of a fixed seed. A failed check aborts, as under libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    constexpr int kRandomInputs = 20000;
    constexpr std::size_t kLongestInput = 4096;
    std::mt19937 random(7);
    for (int round = 0; round < kRandomInputs; ++round) {
        std::vector<std::uint8_t> bytes(random() % kLongestInput);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%d inputs from files, %d random\n", argc - 1, kRandomInputs);
    return 0;
}
