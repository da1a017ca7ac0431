/*
 * Builds the table of installable runtime packages and joins it with the digests that prove their
 * files. The table is written in code with empty digest texts; catalog_with_digests fills each one
 * from a line of text and refuses the text when a line matches no slot or a slot gets no line.
 * digests_text writes the same format back. builtin_catalog does this once for the compiled-in
 * text and hands out one shared, read-only catalog. package_folder and digest_matches hold two
 * rules that installing and importing share: where a package lives and when two digests count as
 * equal.
 */
#include "runtimes/catalog.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/path.hpp"

namespace runtimes {

// The text of catalog_digests.txt, compiled in by the build.
extern const std::string_view kCatalogDigests;

namespace {

// Stands in the name column for the digest of a whole archive. No file in the table may carry this
// name, or both digests would land in one slot.
constexpr std::string_view kArchiveKey = "[archive]";

// The table without digests; `sha256` fields are filled from the data file. An archive source whose
// digest is std::nullopt here has none; one with an empty text takes its digest from the data file.
std::vector<RuntimePackage> table() {
    // For packages whose members sit elsewhere in the archive than on disk: the first text is the
    // installed name, the second the member path, so {"libxess.dll", "bin/libxess.dll"} drops the
    // "bin" folder.
    auto files = [](std::initializer_list<std::pair<const char*, const char*>> list) {
        std::vector<RuntimeFile> out;
        for (const auto& [name, member] : list) out.push_back(RuntimeFile{name, member, ""});
        return out;
    };
    // For archives already laid out like the installed folder, so one text serves as both
    // installed name and member path.
    auto same = [](std::initializer_list<const char*> names) {
        std::vector<RuntimeFile> out;
        for (const char* n : names) out.push_back(RuntimeFile{n, n, ""});
        return out;
    };
    // For packages fetched file by file. The member path stays empty because there is no archive
    // to look in.
    auto direct = [](std::initializer_list<const char*> names) {
        std::vector<RuntimeFile> out;
        for (const char* n : names) out.push_back(RuntimeFile{n, "", ""});
        return out;
    };
    const std::string github = "https://github.com";
    const std::string raw = "https://raw.githubusercontent.com";
    // Both "dlss" and "dlss-rr" fetch from this folder, so changing the version here moves both,
    // and their titles and digests have to follow.
    const std::string dlss_rel = raw + "/NVIDIA/DLSS/v310.9.16/lib/Windows_x86_64/rel";

    std::vector<RuntimePackage> t;
    // With std::nullopt the archive gets no slot, so a data line "agility [archive] ..." is
    // refused as an unknown entry. The digests of the single files still have to be given.
    t.push_back({"agility", "Direct3D 12 Agility SDK 1.620.2", "Microsoft\u2019s Direct3D 12 runtime.", "D3D12",
                 files({{"D3D12Core.dll", "build/native/bin/x64/D3D12Core.dll"}, {"LICENSE.txt", "LICENSE.txt"}}),
                 ArchiveSource{"https://api.nuget.org/v3-flatcontainer/microsoft.direct3d.d3d12/1.620.2/"
                               "microsoft.direct3d.d3d12.1.620.2.nupkg",
                               std::nullopt}});
    // The empty folder puts these files straight into the runtime folder, so their names must not
    // clash with anything else kept there.
    t.push_back({"sdl", "SDL3 3.4.20", "Window and controller support.", "", same({"SDL3.dll", "LICENSE.txt"}),
                 ArchiveSource{github + "/libsdl-org/SDL/releases/download/release-3.4.20/SDL3-3.4.20-win32-x64.zip",
                               std::nullopt}});
    t.push_back({"dlss", "NVIDIA DLSS 310.9.16", "DLSS upscaling for GeForce RTX.", "dlss", direct({"nvngx_dlss.dll"}),
                 DirectSource{dlss_rel}});
    // Shares the folder "dlss" with the package above. The digest keys start with the id, not the
    // folder, so the two stay apart in the data file, but their installed names must differ.
    t.push_back({"dlss-rr", "NVIDIA DLSS Ray Reconstruction 310.9.16",
                 "DLSS Ray Reconstruction denoiser (nvngx_dlssd.dll) for GeForce RTX.", "dlss",
                 direct({"nvngx_dlssd.dll"}), DirectSource{dlss_rel}});
    {
        auto f =
            same({"dlssg_sm86/backend/sm86_backend.dll", "dlssg_sm86/kernels/fg_kernels.dll",
                  "dlssg_sm86/runtime/nvngx_dlssg.dll", "dlssg_sm86/sr/nvngx_dlss.dll", "dlssg_sm86/sr/sr_kernels.dll",
                  "dlssg_sm86/rr/nvngx_dlssd.dll", "dlssg_sm86/rr/rr_kernels.dll", "THIRD_PARTY_NOTICES.txt"});
        // The one file here whose installed name differs from its member name, which same() cannot
        // express, so it is added by hand.
        f.insert(f.begin(), RuntimeFile{"dlssg_sm86.dll", "version.dll", ""});
        t.push_back({"dlss-int8", "DLSS INT8 Accelerator 0.4.3-bugfix2",
                     "Hardware INT8 Tensor Core acceleration for DLSS SR & Ray Reconstruction on GeForce RTX 20/30 "
                     "(ostrel/dlssg_for_sm86).",
                     "dlss-int8", std::move(f),
                     ArchiveSource{github + "/ostrel/dlssg_for_sm86/releases/download/0.4.3-bugfix2/"
                                            "dlssg-release-0.4.3-bugfix2-x64.zip",
                                   ""}});
    }
    t.push_back({"fsr", "AMD FidelityFX 2.4.0",
                 "FSR upscaling and universal 2\u00d7 frame generation for any Direct3D 12 GPU.", "fsr",
                 direct({"amd_fidelityfx_loader_dx12.dll", "amd_fidelityfx_upscaler_dx12.dll",
                         "amd_fidelityfx_framegeneration_dx12.dll"}),
                 DirectSource{raw + "/GPUOpen-LibrariesAndSDKs/FidelityFX-SDK/v2.4.0/Kits/FidelityFX/signedbin"}});
    t.push_back({"xess", "Intel XeSS 3.0.2",
                 "XeSS Super Resolution and Frame Generation + XeLL (2\u00d7 on NVIDIA/AMD, 2\u00d7\u20134\u00d7 on "
                 "Intel Arc).",
                 "xess",
                 files({{"libxess.dll", "bin/libxess.dll"},
                        {"libxess_fg.dll", "bin/libxess_fg.dll"},
                        {"libxell.dll", "bin/libxell.dll"},
                        {"LICENSE.txt", "LICENSE.txt"}}),
                 ArchiveSource{github + "/intel/xess/releases/download/v3.0.2/XeSS_SDK_3.0.2.zip", ""}});
    t.push_back(
        {"streamline", "NVIDIA Streamline 2.14.16",
         "Native DLSS frame generation and Reflex (RTX 40/50 native; RTX 20/30 with MFG-Unlocker).", "streamline",
         files({{"sl.interposer.dll", "bin/x64/sl.interposer.dll"},
                {"sl.common.dll", "bin/x64/sl.common.dll"},
                {"sl.dlss_g.dll", "bin/x64/sl.dlss_g.dll"},
                {"sl.reflex.dll", "bin/x64/sl.reflex.dll"},
                {"sl.pcl.dll", "bin/x64/sl.pcl.dll"},
                {"nvngx_dlssg.dll", "bin/x64/nvngx_dlssg.dll"}}),
         ArchiveSource{github + "/NVIDIA-RTX/Streamline/releases/download/v2.14.16/streamline-sdk-v2.14.16.zip", ""}});
    t.push_back({"mfg", "Universal MFG-Unlocker 1.7.3",
                 "Unlocks native Streamline DLSS Frame Generation (2\u00d7\u20134\u00d7) on GeForce RTX 20/30/40 "
                 "series (vantry/MFG-Unlocker).",
                 "mfg", same({"MFGUnlocker.dll"}),
                 ArchiveSource{github + "/vantry/MFG-Unlocker/releases/download/v1.7.3/MFGUnlocker-v1.7.3.zip", ""}});
    return t;
}

// Accepts exactly what a digest slot may hold: the word "unknown", or 64 hexadecimal digits in
// either case. An empty text fails on its length, so a filled slot is never empty.
bool is_digest_text(std::string_view d) {
    if (d == "unknown") return true;
    if (d.size() != 64) return false;
    // The cast matters: std::isxdigit is undefined for a negative char, which a non-ASCII byte can
    // be.
    for (char c : d)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// Works in two passes: the first collects the address of each digest text under its key, the
// second writes through those addresses line by line. Any error drops the whole catalog, so a
// caller never gets a partly filled one.
common::Result<Catalog> catalog_with_digests(std::string_view text) {
    Catalog catalog{table()};
    // Every digest slot of the table, by "<id> <name>".
    std::map<std::string, std::string*> slots;
    for (auto& p : catalog.packages) {
        // These pointers reach into catalog.packages, so the package and file vectors must not
        // grow or be reassigned before the last digest is written.
        for (auto& f : p.files) slots[p.id + " " + f.name] = &f.sha256;
        if (auto* a = std::get_if<ArchiveSource>(&p.source); a && a->sha256)
            slots[p.id + " " + std::string(kArchiveKey)] = &*a->sha256;
    }
    std::map<std::string, bool> seen;
    int number = 0;
    for (auto line : common::split(text, '\n')) {
        // Counted before blank lines and comments are skipped, so the number in an error message
        // is the line's real position, starting at 1.
        ++number;
        line = common::trim_ascii(line);
        if (line.empty() || line.starts_with('#')) continue;
        auto fields = common::split(line, ' ');
        std::vector<std::string_view> words;
        // Several spaces in a row give empty fields, which are dropped here, so the columns may be
        // aligned. It also means that an id or a file name in the table must not contain a space,
        // since its line would then have more than three words.
        for (auto f : fields)
            if (!f.empty()) words.push_back(f);
        if (words.size() != 3) return common::fail(fmt::format("Line {}: expected \"<id> <name> <digest>\"", number));
        std::string key = fmt::format("{} {}", words[0], words[1]);
        auto slot = slots.find(key);
        if (slot == slots.end()) return common::fail(fmt::format("Line {}: no catalog entry {}", number, key));
        // Looking up a key that is not there yet adds it as false, so the first line for a key
        // passes and a second one is refused even if it repeats the same digest.
        if (seen[key]) return common::fail(fmt::format("Line {}: {} is given twice", number, key));
        if (!is_digest_text(words[2]))
            return common::fail(fmt::format("Line {}: a digest is 64 hexadecimal digits or \"unknown\"", number));
        seen[key] = true;
        *slot->second = std::string(words[2]);
    }
    // Catches what the line loop cannot: a package or file added to the table without a line in
    // the data file. The map is sorted, so the first gap reported is the first by key, not by
    // catalog order.
    for (const auto& [key, slot] : slots)
        if (!seen[key]) return common::fail(fmt::format("No digest for {}", key));
    return catalog;
}

// Puts a package's archive line, if it has one, before its file lines. The output reads back only
// when all digests are filled in, because an empty one leaves a line of two words.
std::string digests_text(const Catalog& catalog) {
    std::string out;
    for (const auto& p : catalog.packages) {
        if (auto* a = std::get_if<ArchiveSource>(&p.source); a && a->sha256)
            out += fmt::format("{} {} {}\n", p.id, kArchiveKey, *a->sha256);
        for (const auto& f : p.files) out += fmt::format("{} {} {}\n", p.id, f.name, f.sha256);
    }
    return out;
}

std::shared_ptr<const Catalog> builtin_catalog() {
    // A function-local static is initialised once, even when several threads make the first call
    // together, and later calls only copy the shared pointer.
    static const std::shared_ptr<const Catalog> catalog = [] {
        auto c = catalog_with_digests(kCatalogDigests);
        if (!c) {
            // The data file is compiled in and checked by the tests; this cannot happen in a release.
            std::fprintf(stderr, "The runtime package catalog's digests do not read: %s\n", c.error().text().c_str());
            // There is no result to return an error through, and without the catalog no package
            // could be checked, so the process ends here.
            std::abort();
        }
        return std::make_shared<const Catalog>(std::move(*c));
    }();
    return catalog;
}

// The returned pointer leads into the caller's catalog and is valid only while that catalog lives
// and its package list is unchanged.
common::Result<const RuntimePackage*> find_runtime_package(const Catalog& catalog, std::string_view id) {
    for (const auto& p : catalog.packages)
        if (p.id == id) return &p;
    return common::fail("Unknown runtime package");
}

// Installing and importing both go through here, so their temporary and final files end up under
// the same folder.
std::string package_folder(const std::string& runtime_folder, const RuntimePackage& package) {
    if (package.folder.empty()) return runtime_folder;
    return platform::join(runtime_folder, package.folder);
}

// The length test alone turns away "unknown": it has 7 characters, a SHA-256 in hexadecimal has
// 64.
bool digest_matches(std::string_view computed, std::string_view expected) {
    return computed.size() == expected.size() && common::iequals_ascii(computed, expected);
}

}  // namespace runtimes
