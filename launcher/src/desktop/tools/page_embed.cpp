// Build tool: assembles the page files, writes them uncompressed to a folder (for the page tests) and as a
// C++ source with Brotli-compressed byte arrays (for the executable), plus the window icons.
//
// page_embed <out.cpp> <page dir> <csp file>
//            [--file <url path> <source>]...
//            [--join <url path> <count> <source>...]...   (the sources concatenated in the order given)
//            [--icon <pixels> <png>]...

#include <brotli/encode.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../content_policy.hpp"

namespace {

struct Entry {
    std::string path;
    std::string bytes;
};

std::string read_whole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "page_embed: cannot read " << file << "\n";
        std::exit(1);
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_whole(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "page_embed: cannot write " << file << "\n";
        std::exit(1);
    }
}

std::string compress(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64, '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        std::cerr << "page_embed: Brotli compression failed\n";
        std::exit(1);
    }
    out.resize(size);
    return out;
}

void write_array(std::ostream& out, const std::string& name, const std::string& bytes) {
    out << "alignas(16) const unsigned char " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n";
        out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
    }
    if (bytes.empty()) out << "0";
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: page_embed <out.cpp> <page dir> <csp file> [--file|--join|--icon ...]\n";
        return 2;
    }
    const std::string out_cpp = argv[1];
    const std::filesystem::path page_dir = argv[2];
    const std::string csp_file = argv[3];
    std::vector<Entry> pages;
    std::vector<Entry> icons;
    for (int i = 4; i < argc;) {
        const std::string flag = argv[i];
        if (flag == "--file" && i + 2 < argc) {
            pages.push_back({argv[i + 1], read_whole(argv[i + 2])});
            i += 3;
        } else if (flag == "--join" && i + 2 < argc) {
            const std::string path = argv[i + 1];
            const int count = std::atoi(argv[i + 2]);
            if (count < 0 || i + 3 + count > argc) {
                std::cerr << "page_embed: --join " << path << " lists too few files\n";
                return 2;
            }
            std::string joined;
            for (int k = 0; k < count; ++k) {
                std::string part = read_whole(argv[i + 3 + k]);
                if (!joined.empty() && joined.back() != '\n') joined += '\n';
                joined += part;
            }
            pages.push_back({path, std::move(joined)});
            i += 3 + count;
        } else if (flag == "--icon" && i + 2 < argc) {
            icons.push_back({argv[i + 1], read_whole(argv[i + 2])});
            i += 3;
        } else {
            std::cerr << "page_embed: unexpected argument " << flag << "\n";
            return 2;
        }
    }

    // The uncompressed page folder, as the page tests serve it. Files of earlier builds are removed.
    std::error_code ec;
    std::filesystem::remove_all(page_dir, ec);
    for (const auto& page : pages) write_whole(page_dir / page.path.substr(1), page.bytes);
    write_whole(csp_file, std::string(desktop::kContentSecurityPolicy) + "\n");

    std::ostringstream src;
    src << "// Written by page_embed at build time. Do not edit.\n"
        << "#include \"desktop/page_files.hpp\"\n\nnamespace desktop {\nnamespace {\n\n";
    for (std::size_t i = 0; i < pages.size(); ++i)
        write_array(src, "page" + std::to_string(i), compress(pages[i].bytes));
    for (std::size_t i = 0; i < icons.size(); ++i) write_array(src, "icon" + std::to_string(i), icons[i].bytes);
    src << "\nconst EmbeddedFile kPages[] = {\n";
    for (std::size_t i = 0; i < pages.size(); ++i)
        src << "    {" << std::quoted(pages[i].path) << ", page" << i << ", sizeof page" << i << ", "
            << pages[i].bytes.size() << "},\n";
    if (pages.empty()) src << "    {\"\", nullptr, 0, 0},\n";
    src << "};\nconst EmbeddedFile kIcons[] = {\n";
    for (std::size_t i = 0; i < icons.size(); ++i)
        src << "    {" << std::quoted(icons[i].path) << ", icon" << i << ", sizeof icon" << i << ", "
            << icons[i].bytes.size() << "},\n";
    if (icons.empty()) src << "    {\"\", nullptr, 0, 0},\n";
    src << "};\n\n}  // namespace\n\n"
        << "std::span<const EmbeddedFile> embedded_page_files() { return {kPages, " << pages.size() << "}; }\n"
        << "std::span<const EmbeddedFile> embedded_icons() { return {kIcons, " << icons.size() << "}; }\n\n"
        << "}  // namespace desktop\n";
    write_whole(out_cpp, src.str());
    return 0;
}
