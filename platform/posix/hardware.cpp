#include "platform/hardware.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <thread>

#include <fmt/format.h>

#include "common/text.hpp"
#include "drm_adapters.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace platform {
namespace posix {
namespace {

std::optional<std::string> read_trimmed(const std::string& path) {
    auto text = read_file(path);
    if (!text) return std::nullopt;
    auto trimmed = common::trim_ascii(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::uint64_t> read_number(const std::string& path, int base) {
    auto text = read_trimmed(path);
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    if (base == 16 && (digits.starts_with("0x") || digits.starts_with("0X"))) digits.remove_prefix(2);
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// "card<N>" -> N
std::optional<unsigned> card_number(std::string_view name) {
    if (!name.starts_with("card") || name.size() == 4) return std::nullopt;
    unsigned n = 0;
    auto digits = name.substr(4);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

struct PciNames {
    std::string vendor;
    std::string device;
};

// Looks a vendor and device up in a pci.ids list: vendor lines "vvvv  Name", device lines "\tdddd  Name".
PciNames lookup_pci_names(const std::vector<std::string>& id_files, std::uint32_t vendor, std::uint32_t device) {
    PciNames names;
    for (const auto& file : id_files) {
        auto text = read_file(file);
        if (!text) continue;
        const auto vendor_hex = fmt::format("{:04x}", vendor);
        const auto device_hex = fmt::format("{:04x}", device);
        bool in_vendor = false;
        for (auto line : common::split(*text, '\n')) {
            if (line.empty() || line[0] == '#') continue;
            if (line[0] != '\t') {
                if (in_vendor) break;
                if (line.size() > 6 && common::iequals_ascii(line.substr(0, 4), vendor_hex) && line[4] == ' ') {
                    names.vendor = std::string(common::trim_ascii(line.substr(4)));
                    in_vendor = true;
                }
                continue;
            }
            if (!in_vendor || line.size() < 2 || line[1] == '\t') continue;
            if (line.size() > 7 && common::iequals_ascii(line.substr(1, 4), device_hex) && line[5] == ' ') {
                names.device = std::string(common::trim_ascii(line.substr(5)));
                break;
            }
        }
        return names;
    }
    return names;
}

std::string_view known_vendor(std::uint32_t vendor) {
    switch (vendor) {
        case 0x10DE: return "NVIDIA";
        case 0x1002: return "AMD";
        case 0x8086: return "Intel";
        default: return {};
    }
}

}  // namespace

std::vector<GraphicsAdapter> read_drm_adapters(const std::string& drm_root,
                                               const std::vector<std::string>& pci_id_files,
                                               const std::string& module_root) {
    auto entries = list_folder(drm_root);
    if (!entries) return {};
    std::vector<std::pair<unsigned, std::string>> cards;
    for (const auto& entry : *entries)
        if (auto n = card_number(entry.name)) cards.emplace_back(*n, entry.name);
    std::sort(cards.begin(), cards.end());

    std::vector<GraphicsAdapter> adapters;
    for (const auto& [number, name] : cards) {
        const auto device_dir = join(drm_root, name, "device");
        GraphicsAdapter adapter;
        AdapterDescription desc;
        std::string driver;
        if (auto target = canonical(join(device_dir, "driver"))) driver = file_name(*target);

        auto vendor = read_number(join(device_dir, "vendor"), 16);
        if (!vendor) {
            // Not a PCI device: a firmware framebuffer or a virtual display.
            desc.software = true;
            desc.name = driver.empty() ? std::string("Display device") : fmt::format("{} display", driver);
        } else {
            desc.vendor_id = static_cast<std::uint32_t>(*vendor);
            const auto device = static_cast<std::uint32_t>(read_number(join(device_dir, "device"), 16).value_or(0));
            auto names = lookup_pci_names(pci_id_files, desc.vendor_id, device);
            if (!names.vendor.empty() && !names.device.empty())
                desc.name = fmt::format("{} {}", names.vendor, names.device);
            else if (auto known = known_vendor(desc.vendor_id); !known.empty())
                desc.name = fmt::format("{} graphics adapter {:04x}:{:04x}", known, desc.vendor_id, device);
            else desc.name = fmt::format("Graphics adapter {:04x}:{:04x}", desc.vendor_id, device);
            desc.dedicated_video_memory = read_number(join(device_dir, "mem_info_vram_total"), 10).value_or(0);
        }
        if (!driver.empty()) adapter.driver_version = read_trimmed(join(module_root, driver, "version"));
        adapter.description = std::move(desc);
        adapters.push_back(std::move(adapter));
    }
    std::stable_sort(adapters.begin(), adapters.end(), [](const GraphicsAdapter& a, const GraphicsAdapter& b) {
        if (a.description->software != b.description->software) return !a.description->software;
        return a.description->dedicated_video_memory > b.description->dedicated_video_memory;
    });
    return adapters;
}

}  // namespace posix

std::vector<GraphicsAdapter> list_graphics_adapters() {
    return posix::read_drm_adapters("/sys/class/drm", {"/usr/share/hwdata/pci.ids", "/usr/share/misc/pci.ids"},
                                    "/sys/module");
}

std::optional<std::uint64_t> total_physical_memory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

unsigned logical_processor_count() {
    if (unsigned n = std::thread::hardware_concurrency(); n > 0) return n;
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 0;
}

OsVersion os_version() {
    OsVersion version;
    struct utsname names{};
    if (::uname(&names) != 0) {
        version.family = "Linux";
        return version;
    }
    version.family = names.sysname;
    // The release reads "major.minor.patch-more".
    std::string_view release = names.release;
    std::uint32_t parts[3] = {0, 0, 0};
    const char* p = release.data();
    const char* end = release.data() + release.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(p, end, parts[i]);
        if (ec != std::errc()) {
            if (i == 0) return version;
            break;
        }
        p = next;
        if (p == end || *p != '.') break;
        ++p;
    }
    version.known = true;
    version.major = parts[0];
    version.minor = parts[1];
    version.build = parts[2];
    return version;
}

}  // namespace platform
