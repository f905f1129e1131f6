// A fuzz target's kept inputs run once each, without libFuzzer: every test
// build replays the corpus and the seeds, so a crash once found stays fixed
// and a harness that no longer builds is seen at once.
// usage: replay [--shard K/N] DIR...   (--shard: every Nth input from the Kth, so N runs share a corpus)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    unsigned shard = 0, shards = 1;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--shard") {
        if (std::sscanf(argv[2], "%u/%u", &shard, &shards) != 2 || shards == 0 || shard >= shards) {
            std::fprintf(stderr, "--shard %s: expected K/N with K < N\n", argv[2]);
            return 2;
        }
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", argv[i], ec.message().c_str());
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    std::size_t replayed = 0;
    for (std::size_t k = shard; k < inputs.size(); k += shards) {
        const auto& file = inputs[k];
        ++replayed;
        std::ifstream in(file, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", replayed);
    return replayed == 0 ? 1 : 0;
}
